// The application object: prepares the process, runs the main window until it
// closes, and returns the exit code.
//
// Command line: `BrivonaS [OPTION...] [PATH...]`. Each PATH is a folder, the
// mount point of a removable medium, or recording files, opened in place of
// the start-up source (see files/PointedSource.h). `--help` and `--version`
// answer without opening a window (and without a display). One test hook:
// `--screenshot FILE --quit-after MS` saves a picture of the main window
// (with the map window) MS milliseconds after start-up has finished and then
// ends the program; the demo script uses it where no display is at hand.
#pragma once

#include <QString>
#include <QStringList>

namespace kestrel {

struct AppOptions {
    QString screenshotPath;
    int quitAfterMs = -1; // < 0: run until the user closes the window
    bool help = false;
    bool version = false;
    QStringList paths; // what to open, in the order given
    QString error;     // set when the arguments could not be understood
};

AppOptions ParseAppOptions(const QStringList& arguments);

// The text of `BrivonaS --help`.
QString UsageText();
// The line of `BrivonaS --version`.
QString VersionLine();

// What main() does before any window exists: prints the help or the version
// (exit code 0) or the argument error with the usage (exit code 2); -1 when
// the program is to start.
int AnswerWithoutWindow(const AppOptions& options);

class CKestrelApp {
public:
    // Runs the main window; the process's exit code.
    int Run(const QStringList& arguments);
};

} // namespace kestrel
