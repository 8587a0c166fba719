/*
 * Wraps Qt's file dialogs for choosing a folder or one movie file. It returns the path as
 * locale-encoded bytes for the file system, or "" when cancelled or unusable.
 */
#include "files/PromptForFolder.h"

#include "skin/CMsgBox.h"
#include "skin/UiResources.h"

#include <playcore/Settings.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QUrl>

namespace kestrel {

std::string PromptForFolder(QWidget* owner, const UiResources& ui, std::string_view section,
                            std::string_view key, const QString& prompt) {
    std::string start = ui.settings().Read(section, key);
    // With nothing stored yet, the dialog starts in the program's start directory.
    if (start.empty()) {
        start = ui.startDirectory().string();
    }
    const QUrl chosen = QFileDialog::getExistingDirectoryUrl(
        owner, prompt, QUrl::fromLocalFile(QString::fromStdString(start)),
        QFileDialog::ShowDirsOnly);
    // Cancelling gives an empty URL.
    if (chosen.isEmpty()) {
        return {};
    }
    // A choice that is not a local file, such as a remote location, cannot be used by the file
    // tools, so it is reported with text 98 and gives "".
    const QString path = chosen.isLocalFile() ? chosen.toLocalFile() : QString();
    if (path.isEmpty()) {
        CMsgBox(owner, ui).Show(ui.Text(98), QStringLiteral("ERROR"), MB_OK);
        return {};
    }
    // Back to the bytes the file system uses (the locale's encoding).
    return QFile::encodeName(path).toStdString();
}

QStringList MovieFileFilters() {
    return {QStringLiteral("Movie Files(*.mp4 *.MP4)"), QStringLiteral("All Files(*)")};
}

std::string PromptForMovieFile(QWidget* owner) {
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(MovieFileFilters());
    dialog.setDirectory(QCoreApplication::applicationDirPath());
    // Preselects the pattern, so the dialog's name field starts with it.
    dialog.selectFile(QStringLiteral("*.mp4"));
    // Acceptance without a selected file counts as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

} // namespace kestrel
