// The upload conversion command in the real main window on a generated card:
// the folder prompt answered by typing, the mask dialog answered with the
// mouse, the conversion run as the file tool, the folder remembered and the
// completion shown; then the overwrite question and a cancelled dialog that
// leave the converted file as it was.
#include "playback/PlaybackTestKit.h"

#include "MediaProbe.h"
#include "skin/CSkinCheckButton.h"
#include "skin/CSkinTextButton.h"
#include "tools/CConvertDlg.h"
#include "tools/CConvertMovieStatic.h"
#include "tools/FileToolFrame.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <playcore/Settings.h>

using namespace playbacktest;

namespace {

// Acts on the next modal dialog of type T once it is shown.
template <typename T> void WhenShown(const std::function<void(T&)>& act) {
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(*d);
        }
    });
    poll->start(50);
}

void AnswerFolder(const fs::path& folder) {
    WhenShown<QFileDialog>([folder](QFileDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(folder.string()));
        QMetaObject::invokeMethod(&dialog, "accept");
    });
}

class UploadConversionCommandTest : public PlaybackTest {};

TEST_F(UploadConversionCommandTest, ConvertsTheShownRecordingIntoTheChosenFolder) {
    const auto folders = MakeCard(dir_.path() / "card", 1, 1, 2.0);
    FolderList& list = MakeList(folders);
    CKestrelDlg& dlg = Start(&list);
    ASSERT_EQ(list.LoadSelectedFolder(), 1);
    ASSERT_TRUE(OpenRow(0));
    dlg.playback().commands().SetJoinForm(2); // a single file: the conversion form
    ASSERT_FALSE(dlg.playback().commands().joinForm());
    const fs::path out = dir_.path() / "upload";
    fs::create_directories(out);
    const std::string converted = (out / ("YM01_" + list.At(0).mainName)).string();

    AnswerFolder(out);
    WhenShown<CConvertDlg>([](CConvertDlg& d) {
        QTest::mousePress(d.preview(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 300));
        QTest::mouseMove(d.preview(), QPoint(200, 400));
        QTest::mouseRelease(d.preview(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 400));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    Command(kFirstBottomCommand + BtnJoin);
    ASSERT_TRUE(WaitFor([&] { return !dlg.toolRunning() && fs::exists(converted); }, 60000));
    RunFor(200); // the tool's end message
    EXPECT_TRUE(testsupport::DecodeMedia(converted).ok);
    EXPECT_EQ(testsupport::FileNamesIn(out),
              std::vector<std::string>{fs::path(converted).filename().string()});
    EXPECT_EQ(playcore::ReadSetting(dlg.ui().settings().folder(), "FOLDERPATH", "CONVERT_FOLDER"),
              out.string());
    ASSERT_FALSE(prompts_.messages.empty());
    EXPECT_EQ(prompts_.messages.back(), QStringLiteral("終了: 完了しました。"));

    // Again: the overwrite question is asked (and answered OK); the dialog is
    // cancelled, which leaves the converted file and shows no message.
    const std::string before = testsupport::ReadFileBytes(converted);
    const size_t messages = prompts_.messages.size();
    AnswerFolder(out);
    WhenShown<CConvertDlg>(
        [](CConvertDlg& d) { QTest::mouseClick(d.cancelButton(), Qt::LeftButton); });
    Command(kFirstBottomCommand + BtnJoin);
    RunFor(300);
    ASSERT_EQ(prompts_.messages.size(), messages + 1);
    EXPECT_EQ(
        prompts_.messages.back(),
        QStringLiteral("確認: 同名のアップロード変換済みファイルが存在します。続行しますか？"));
    EXPECT_FALSE(dlg.toolRunning());
    EXPECT_EQ(testsupport::ReadFileBytes(converted), before);
    EXPECT_EQ(testsupport::FileNamesIn(out).size(), 1u);
    // The recording is opened again.
    EXPECT_TRUE(WaitFor([&] { return dlg.movieLoaded(); }));
}

} // namespace
