// The folder prompt every file tool shares, and the movie-file prompt of the
// source dialog. Both use the desktop's own file dialogs where Qt offers them
// (Qt's own otherwise, and wherever Qt::AA_DontUseNativeDialogs is set).
#pragma once

#include <QString>
#include <string>
#include <string_view>

class QWidget;

namespace kestrel {

class UiResources;

// Asks for a folder, starting in the folder stored under section/key (the
// start directory when none is stored) and titled `prompt`. Returns the
// chosen folder, or "" when the user cancels or the choice is not a local
// folder (then the user is told so). Never writes the settings: the caller
// stores the folder when its command succeeds.
std::string PromptForFolder(QWidget* owner, const UiResources& ui, std::string_view section,
                            std::string_view key, const QString& prompt);

// Asks for one movie file, starting with "*.mp4" in the program's own folder.
// "" when cancelled.
std::string PromptForMovieFile(QWidget* owner);

// The name filters of the movie-file prompt. The camera writes ".MP4" and
// file names on this system are case-sensitive, so both spellings are listed.
QStringList MovieFileFilters();

} // namespace kestrel
