// The GPS track export and the folder opening of the file manager's context
// menus, as the user meets them in the main window: a right click on a row
// or a folder, the menu item clicked, the save dialog answered by choosing a
// file type and typing a name. What lands on the disk must be what
// `brivona-tool track` writes for the same recording or folder.
#include "tools/FileToolsFixture.h"

#include "files/CFileListCtrl.h"
#include "files/CFolderTreeCtrl.h"
#include "files/FileContextMenu.h"
#include "tools/TrackExportCommand.h"

#include <playcore/UiText.h>

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

using namespace filetoolsfix;
using kestrel::CFileListCtrl;
using kestrel::CFolderTreeCtrl;

namespace {

// Receives what the window hands to the desktop instead of xdg-open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

class TrackExportMenu : public FileToolsInWindow {
protected:
    // Right-clicks `at` (viewport coordinates) of `area` and clicks the menu
    // item with text id `item` once the menu is on screen.
    void ChooseFromMenu(kestrel::CKestrelDlg& dlg, QAbstractScrollArea* area, QPoint at, int item) {
        kestrel::FileContextMenu& menus = Filer(dlg)->contextMenu();
        // The display server has no window manager to give the focus back
        // when a dialog closes: the window asks for it itself. Other test
        // programs share the display and may take the focus in turn, so this
        // is a help, not a condition: a menu closed by a focus change is
        // opened again below.
        constexpr int kFocusWaitMs = 2000;
        dlg.activateWindow();
        WaitFor([&] { return QApplication::activeWindow() == dlg.window(); }, kFocusWaitMs);
        QTimer clicker;
        clicker.setInterval(20);
        bool clicked = false;
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            QMenu* menu = menus.openMenu();
            if (menu == nullptr || !menu->isVisible() || clicked) {
                return;
            }
            kestreltest::SaveArtifact(menu->grab().toImage(),
                                      QStringLiteral("file_manager_") + menu->objectName());
            for (QAction* a : menu->actions()) {
                if (a->text() == QString::fromUtf8(playcore::ui_text(item))) {
                    clicked = true;
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
            }
            ADD_FAILURE() << "no such menu item";
            menu->close();
        });
        clicker.start();
        // The focus change of a dialog that has just closed may still reach
        // the window and close a popup menu before it could be clicked (as
        // it would close it for a user); the user would right-click again.
        for (int attempt = 0; attempt < 5 && !clicked; ++attempt) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                    area->viewport()->mapToGlobal(at));
            QApplication::sendEvent(area->viewport(), &event);
        }
        clicker.stop();
        EXPECT_TRUE(clicked);
    }

    // The next save dialog: `filter` chosen in its type box and `name`
    // typed; `seen` gets the directory and name it offered.
    void AnswerSaveDialog(int filter, const QString& name, QString* seenDir, QString* seenName) {
        Expect([=](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr) {
                return false;
            }
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            EXPECT_TRUE(edit != nullptr && types != nullptr);
            if (edit == nullptr || types == nullptr) {
                QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
                return true;
            }
            *seenDir = dialog->directory().absolutePath();
            *seenName = edit->text();
            // Stepped to with the arrow key, as from the keyboard.
            types->setFocus();
            for (int i = types->currentIndex(); i < filter; ++i) {
                QTest::keyClick(types, Qt::Key_Down);
            }
            EXPECT_EQ(types->currentIndex(), filter);
            edit->setText(name);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return true;
        });
    }

    static std::string ToolTrack(const std::string& format, const fs::path& source) {
        const testsupport::RunResult r =
            testsupport::Run({testsupport::BuiltProgram("brivona-tool"), "track", "--format",
                              format, source.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
};

struct FormatCase {
    int filter;       // position in the save dialog's type box
    const char* tool; // brivona-tool track --format
    const char* extension;
};
constexpr FormatCase kFormats[] = {
    {0, "gpx", "gpx"}, {1, "kml", "kml"}, {2, "geojson", "geojson"}, {3, "csv", "csv"}};

} // namespace

TEST_F(TrackExportMenu, RowAndFolderExportsEqualTheCommandLineInEveryFormat) {
    auto dlg = Start();
    kestrel::CFilerContainerDlg* filer = Filer(*dlg);
    CFileListCtrl* list = filer->list();
    CFolderTreeCtrl* tree = filer->tree();
    const int row = 1;
    const fs::path recording = filer->DisplayedAt(row)->mainPath;
    const int selectedBefore = filer->selectedRow();

    bool first = true;
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.tool);
        QString dir, offered;
        // Typed without an extension: the chosen type gives it.
        const fs::path typed = Out() / (std::string("row_") + f.tool);
        AnswerSaveDialog(f.filter, QString::fromStdString(typed.string()), &dir, &offered);
        ChooseFromMenu(*dlg, list, list->RowRect(row).center(), playcore::kUiTextExportTrack);
        ASSERT_TRUE(steps_.empty());
        if (first) {
            // Nothing stored yet: the start directory, the recording's name.
            EXPECT_EQ(dir.toStdString(), dir_.path().string());
            EXPECT_EQ(offered.toStdString(), recording.stem().string() + ".gpx");
        } else {
            EXPECT_EQ(dir.toStdString(), Out().string()); // remembered
        }
        const fs::path written = typed.string() + "." + f.extension;
        EXPECT_EQ(ReadAll(written), ToolTrack(f.tool, recording));
        first = false;
    }
    // The right clicks left the selection alone (nothing started playing).
    EXPECT_EQ(filer->selectedRow(), selectedBefore);

    // The folder: its tree item's menu, the same documents as the tool's.
    const auto top = tree->Children(playcore::kNoItem);
    ASSERT_FALSE(top.empty());
    QTreeWidgetItem* item = CFolderTreeCtrl::ToWidgetItem(top.front());
    const fs::path folder = tree->ItemPath(top.front());
    EXPECT_EQ(fs::canonical(folder), fs::canonical(Folder()));
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.tool);
        QString dir, offered;
        const fs::path name = Out() / (std::string("folder.") + f.extension);
        AnswerSaveDialog(f.filter, QString::fromStdString(name.string()), &dir, &offered);
        ChooseFromMenu(*dlg, tree, tree->visualItemRect(item).center(),
                       playcore::kUiTextExportTrack);
        ASSERT_TRUE(steps_.empty());
        EXPECT_EQ(offered.toStdString(), Folder().filename().string() + ".gpx");
        EXPECT_EQ(ReadAll(name), ToolTrack(f.tool, folder));
    }
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(TrackExportMenu, ARecordingWithoutFixIsToldAndTheFolderGoesToTheDesktop) {
    // One recording whose every sensor record has no fix.
    source_ = dir_ / "NOFIX";
    fs::create_directories(source_);
    synth::RecordingOptions options;
    options.width = 64;
    options.height = 64;
    options.durationSec = 2.0;
    options.audio = false;
    options.sensor.invalidFirst = 1000;
    std::string error;
    ASSERT_TRUE(synth::WriteRecording((source_ / "001_093000A_M.MP4").string(), options, &error))
        << error;
    auto dlg = Start(1);
    CFileListCtrl* list = Filer(*dlg)->list();
    bool dialogShown = false;
    Expect([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialogShown = true;
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            return true;
        }
        return false;
    });
    ChooseFromMenu(*dlg, list, list->RowRect(0).center(), playcore::kUiTextExportTrack);
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(prompts_.Saw(QString::fromUtf8(playcore::ui_text(playcore::kUiTextNoGpsFix))));
    EXPECT_TRUE(FilesIn(Out()).empty());
    steps_.clear();

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    ChooseFromMenu(*dlg, list, list->RowRect(0).center(), playcore::kUiTextOpenFileLocation);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QString::fromStdString(source_.string())));

    // Below the last row there is no menu at all.
    QContextMenuEvent below(QContextMenuEvent::Mouse, QPoint(5, 300),
                            list->viewport()->mapToGlobal(QPoint(5, 300)));
    QApplication::sendEvent(list->viewport(), &below);
    EXPECT_EQ(Filer(*dlg)->contextMenu().openMenu(), nullptr);
}

#include "support/MainWindowParts.h"
#include "test_TrackExportMenu.moc"

using kestreltest::Filer;
