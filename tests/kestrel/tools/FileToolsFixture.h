// The main window on a generated card, for the file tools' window tests: the
// folder prompt answered by typing the folder, the selection dialog ticked
// with the mouse, message boxes answered by the test's prompts, the trash in
// the test's own XDG_DATA_HOME, and small mounts for faulty output folders.
#pragma once

#include "EventWait.h"
#include "KestrelTestApp.h"

#include "../files/FileFixtures.h"
#include "files/CFilerContainerDlg.h"
#include "playback/PlaybackCoordinator.h"
#include "shell/CKestrelDlg.h"
#include "shell/StartupPrompts.h"
#include "skin/CMsgDlg.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinCheckButton.h"
#include "skin/CSkinListCtrl.h"
#include "skin/CSkinTextButton.h"
#include "support/MainWindowParts.h"
#include "tools/CFileSelectDlg.h"
#include "tools/FileToolFrame.h"

#include <playcore/Settings.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

using kestreltest::BottomButtonAt;
using kestreltest::Filer;

namespace filetoolsfix {

namespace fs = std::filesystem;

// Message boxes as the main window asks them: every text is kept, the answer
// is `answer`, and `onMessage` (when set) runs before the answer is given.
class Prompts : public kestrel::StartupPrompts {
public:
    std::vector<QString> messages;
    int answer = kestrel::IDOK;
    std::function<void(const QString&)> onMessage;
    int SelectProduct(QWidget*, const kestrel::UiResources&) override { return 1; }
    int ShowMessage(QWidget*, const kestrel::UiResources&, const QString& text,
                    const QString& caption, int) override {
        messages.push_back(caption + QStringLiteral(": ") + text);
        if (onMessage) {
            onMessage(text);
        }
        return answer;
    }
    bool Saw(const QString& text) const {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const QString& m) { return m.contains(text); });
    }
    // An error box with the failure text and, on the line below it, a
    // reason that contains `reason`.
    bool SawFailure(const QString& text, const std::string& reason) const {
        const QString head = QStringLiteral("ERROR: ") + text + QLatin1Char('\n');
        return std::any_of(messages.begin(), messages.end(), [&](const QString& m) {
            return m.startsWith(head) &&
                   m.mid(head.size()).contains(QString::fromStdString(reason));
        });
    }
};

using testsupport::WaitFor;

inline std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Every file under `dir` (names relative to it) with its size and a hash of
// its bytes: two equal prints mean nothing was lost or changed.
inline std::map<std::string, std::pair<std::uintmax_t, std::size_t>>
Fingerprint(const fs::path& dir) {
    std::map<std::string, std::pair<std::uintmax_t, std::size_t>> print;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
        if (e.is_regular_file()) {
            print[fs::relative(e.path(), dir).string()] = {
                e.file_size(), std::hash<std::string>()(ReadAll(e.path()))};
        }
    }
    return print;
}

// A small tmpfs mounted for one test (we run as root in CI); `ok` is false
// with the reason when this machine does not allow it.
class TmpfsMount {
public:
    TmpfsMount(const fs::path& dir, std::uint64_t bytes) : dir_(dir) {
        fs::create_directories(dir);
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~TmpfsMount() {
        if (mounted_ && ::umount2(dir_.c_str(), 0) != 0) {
            ::umount2(dir_.c_str(), MNT_DETACH);
        }
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }
    bool SetReadOnly(bool readOnly) {
        const unsigned long flags = readOnly ? (MS_REMOUNT | MS_RDONLY) : MS_REMOUNT;
        return ::mount(nullptr, dir_.c_str(), nullptr, flags, nullptr) == 0;
    }

private:
    fs::path dir_;
    bool mounted_ = false;
    std::string why_;
};

class FileToolsInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        kestreltest::App();
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
        WriteCard(Card(), 3, 2.0);
        fs::create_directories(Out());
        playcore::WriteSetting(dir_.path(), "DISPLAY", "MODELSELECT", "1");
        // The desktop's trash of this test.
        previousData_ = qgetenv("XDG_DATA_HOME");
        fs::create_directories(dir_ / "data");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir_ / "data").string()));
        StartDriver();
    }
    void TearDown() override {
        driver_.stop();
        qputenv("XDG_DATA_HOME", previousData_);
        fs::current_path(previous_);
    }

    // A generated card of `pairs` recordings of `seconds` each (the player
    // opens nothing shorter than 1.5 s).
    static void WriteCard(const fs::path& card, int pairs, double seconds) {
        synth::CardOptions options;
        options.folders = 1;
        options.pairs = pairs;
        options.durationSec = seconds;
        options.mainWidth = 64;
        options.mainHeight = 64;
        options.rearWidth = 64;
        options.rearHeight = 36;
        options.audio = false;
        options.triggers = "AAM";
        options.incompleteLast = false;
        std::string error;
        ASSERT_TRUE(synth::WriteCard(card.string(), options, nullptr, &error)) << error;
    }

    fs::path Card() const { return dir_ / "CARD"; }
    // The recording folder the viewer opens: the card's folder unless a test
    // moved its source elsewhere.
    fs::path Folder() const { return source_.empty() ? FilesIn(Card()).front() : source_; }
    fs::path Out() const { return dir_ / "out"; }

    std::unique_ptr<kestrel::CKestrelDlg> Start(int rows = 3) {
        playcore::WriteSetting(dir_.path(), "SOURCE", "SELECT", "FOLDER");
        playcore::WriteSetting(dir_.path(), "SOURCE", "FOLDER", Folder().string());
        auto dlg = std::make_unique<kestrel::CKestrelDlg>(prompts_);
        dlg->show();
        EXPECT_TRUE(dlg->Initialise());
        EXPECT_TRUE(WaitFor([&] {
            return !Filer(*dlg)->opening() && Filer(*dlg)->RowCount() == rows;
        })) << Filer(*dlg)->RowCount()
            << " rows, opening " << Filer(*dlg)->opening();
        return dlg;
    }

    // Answers modal dialogs in the order they come: a timer looks at the
    // active modal window and runs the first step whose window it is, so no
    // answer waits inside another dialog's event loop.
    void Expect(std::function<bool(QWidget*)> step) { steps_.push_back(std::move(step)); }
    void StartDriver() {
        driver_.setInterval(50);
        QObject::connect(&driver_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr && !steps_.empty() && steps_.front()(modal)) {
                steps_.erase(steps_.begin());
            }
        });
        driver_.start();
    }
    // The next folder prompt is answered by typing `folder`, as a user would.
    void AnswerFolderPrompt(const fs::path& folder) {
        Expect([folder](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr) {
                return false;
            }
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QString::fromStdString(folder.string()));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return true;
        });
    }
    // Rows of the next file selection dialog are ticked with the mouse, then
    // OK; `before`, when given, runs first with the dialog on screen.
    void AnswerSelection(std::vector<int> rows, bool selectAll = false,
                         std::function<void(kestrel::CFileSelectDlg&)> before = {}) {
        Expect([rows, selectAll, before](QWidget* modal) {
            auto* dialog = qobject_cast<kestrel::CFileSelectDlg*>(modal);
            if (dialog == nullptr) {
                return false;
            }
            if (before) {
                before(*dialog);
            }
            if (selectAll) {
                QTest::mouseClick(dialog->checkButton(kestrel::CFileSelectDlg::kSelectAllId),
                                  Qt::LeftButton, {}, QPoint(6, 10));
            }
            for (int row : rows) {
                kestrel::CSkinListCtrl* list = dialog->list();
                list->scrollTo(list->model()->index(row, 1));
                const QRect cell = list->visualRect(list->model()->index(row, 1));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
                QCoreApplication::sendPostedEvents(dialog);
            }
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
            return true;
        });
    }
    void Click(kestrel::CKestrelDlg& dlg, int button) {
        kestrel::CSkinButton* b = BottomButtonAt(dlg, button);
        // After a tool the current recording is opened again first.
        ASSERT_TRUE(WaitFor([b] { return b->isEnabled(); })) << "button " << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    bool ToolEnded(kestrel::CKestrelDlg& dlg) {
        return WaitFor([&] { return !dlg.toolRunning(); });
    }

    testsupport::TempDir dir_;
    fs::path previous_;
    fs::path source_;
    QByteArray previousData_;
    Prompts prompts_;
    QTimer driver_;
    std::vector<std::function<bool(QWidget*)>> steps_;
};

} // namespace filetoolsfix
