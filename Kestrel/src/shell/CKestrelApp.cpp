/*
 * Turns the command line into AppOptions and answers errors, help and version on the console
 * without a window. Otherwise it builds the main dialog, hands it the paths the user named and
 * runs the Qt event loop. ParseAppOptions feeds AnswerWithoutWindow, and Run goes on only when
 * that answers -1. With --quit-after, a single-shot timer armed before the window is shown saves
 * the screenshot when one was asked for, closes the dialog and ends the loop with the exit code.
 */
#include "shell/CKestrelApp.h"

#include "files/PointedSource.h"
#include "shell/CKestrelDlg.h"
#include "shell/StartupPrompts.h"

#include <playcore/AtomicOutputFile.h>
#include <playcore/Version.h>

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTimer>
#include <cstdio>

namespace kestrel {

namespace {

// The window's picture, encoded in memory and written all or nothing, in the
// format the name's suffix asks for (PNG when it names none).
bool SaveScreenshot(const QImage& image, const QString& path, std::string* why) {
    // Encoding into memory first means a failing encoder never touches the file on disk.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    // The suffix picks the encoder: "shot.JPG" gives "jpg", while "shot" has an empty suffix and
    // so gets PNG.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QImageWriter writer(&buffer, format.isEmpty() ? QByteArray("png") : format);
    if (!writer.write(image)) {
        *why = writer.errorString().toStdString();
        return false;
    }
    playcore::AtomicOutputFile out;
    // The three calls short-circuit, so the first failure skips the rest, and its message is
    // handed back through why.
    if (!out.Open(path.toStdString()) ||
        !out.Write(encoded.constData(), static_cast<size_t>(encoded.size())) || !out.Commit()) {
        *why = out.error();
        return false;
    }
    return true;
}

} // namespace

AppOptions ParseAppOptions(const QStringList& arguments) {
    AppOptions options;
    bool onlyPaths = false; // after "--" every argument is a path
    // Index 0 is the program's own name and is skipped.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // An option that needs a value but comes last, such as a trailing "--screenshot", fails
        // this test and falls through to the unknown-option error.
        const bool hasValue = i + 1 < arguments.size();
        // A lone "-" counts as a path, not an option.
        if (onlyPaths || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            options.paths << a;
        } else if (a == QLatin1String("--")) {
            onlyPaths = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            options.help = true;
        } else if (a == QLatin1String("--version")) {
            options.version = true;
        } else if (a == QLatin1String("--screenshot") && hasValue) {
            options.screenshotPath = arguments[++i];
        } else if (a == QLatin1String("--quit-after") && hasValue) {
            bool ok = false;
            // On a bad number toInt leaves 0 here, but the error text is checked before the value
            // is ever used. A later bad argument overwrites this error, so only the last one is
            // reported.
            options.quitAfterMs = arguments[++i].toInt(&ok);
            if (!ok || options.quitAfterMs < 0) {
                options.error = QStringLiteral("--quit-after needs a number of milliseconds");
            }
        } else {
            options.error = QStringLiteral("unknown option: ") + a;
        }
    }
    // "--screenshot x.png" alone quits after 3000 ms; an explicit --quit-after, even 0, is kept.
    if (!options.screenshotPath.isEmpty() && options.quitAfterMs < 0) {
        options.quitAfterMs = 3000;
    }
    return options;
}

QString UsageText() {
    return QStringLiteral(
        "Usage: BrivonaS [OPTION...] [PATH...]\n"
        "Play the recordings of a 360-degree dash camera: the main camera's\n"
        "picture unwrapped or turned freely, the rear camera, the track on a map,\n"
        "the acceleration graph and the sensor panel.\n"
        "\n"
        "Each PATH opens in place of the start-up source:\n"
        "  a folder                      the recordings in it and its subfolders\n"
        "  the mount point of an SD card the camera's card\n"
        "  recording files (*.MP4)       one recording (its other camera's file\n"
        "                                comes with it)\n"
        "A path that is none of these is reported, and the viewer starts as usual.\n"
        "Folders and recordings dropped onto the window open the same way.\n"
        "\n"
        "Options:\n"
        "  -h, --help            show this help and exit\n"
        "      --version         show the version and exit\n"
        "      --screenshot FILE save a picture of the window as FILE (PNG) after\n"
        "                        start-up, then exit\n"
        "      --quit-after MS   exit MS milliseconds after start (3000 with\n"
        "                        --screenshot)\n"
        "\n"
        "Keys: Space play/pause, Left/Right a frame (paused) or 5 s (playing),\n"
        "Page Up/Page Down previous/next recording, Home to the start, +/- faster/\n"
        "slower, F11 full screen on/off, Escape leaves full screen.\n"
        "\n"
        "Settings: Default_Folder.ini in the start directory when one is there (a\n"
        "portable copy); otherwise $XDG_CONFIG_HOME/BrivonaS/Default_Folder.ini\n"
        "(~/.config/BrivonaS/Default_Folder.ini).\n");
}

QString VersionLine() {
    return QStringLiteral("BrivonaS ") + QString::fromLatin1(playcore::kProgramVersion);
}

int AnswerWithoutWindow(const AppOptions& options) {
    // Checked in this order, so "--help --bogus" prints the error with exit code 2, not the help.
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "BrivonaS: %s\nTry 'BrivonaS --help' for more information.\n",
                     qPrintable(options.error));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(UsageText()), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", qPrintable(VersionLine()));
        return 0;
    }
    return -1;
}

int CKestrelApp::Run(const QStringList& arguments) {
    const AppOptions options = ParseAppOptions(arguments);
    // Any answer of 0 or more means the console reply is complete and no window is made.
    if (const int answered = AnswerWithoutWindow(options); answered >= 0) {
        return answered;
    }
    InteractivePrompts prompts;
    CKestrelDlg dialog(prompts);
    // What the user pointed the viewer at takes the start-up source's place;
    // when none of it can be opened they are told once the window is up.
    bool nothingToOpen = false;
    if (!options.paths.isEmpty()) {
        // The optional is passed on even when empty; nothingToOpen remembers that none of the
        // paths could be opened.
        const std::optional<playcore::StartupSource> pointed = PointedSourceFor(options.paths);
        nothingToOpen = !pointed.has_value();
        dialog.SetPointedSource(pointed);
    }
    int exitCode = 0;
    bool finished = false;
    if (options.quitAfterMs >= 0) {
        // Counted from the start, so that a question shown during start-up
        // (the first-run product selection) cannot hold the run forever.
        QTimer::singleShot(options.quitAfterMs, &dialog, [&] {
            // The timer's context object is the dialog, a local of Run, so the timer is dropped
            // with it and cannot run after the captured locals are gone.
            std::string why;
            if (!options.screenshotPath.isEmpty() &&
                !SaveScreenshot(dialog.Screenshot(), options.screenshotPath, &why)) {
                std::fprintf(stderr, "BrivonaS: cannot write %s: %s\n",
                             qPrintable(options.screenshotPath), why.c_str());
                exitCode = 1;
            }
            finished = true;
            dialog.close();
            QApplication::exit(exitCode);
        });
    }
    dialog.show();
    // A failed Initialise returns 1 before any event loop runs.
    if (!dialog.Initialise()) {
        std::fprintf(stderr, "BrivonaS: no screen to show the window on\n");
        return 1;
    }
    if (nothingToOpen) {
        // The single-shot connection reports at most once, and only when the dialog emits
        // startedUp.
        QObject::connect(
            &dialog, &CKestrelDlg::startedUp, &dialog, [&dialog] { dialog.ReportNothingToOpen(); },
            Qt::SingleShotConnection);
    }
    // If the timer already fired during start-up, its QApplication::exit came when no loop was
    // running and would not end a later exec, so Run returns here.
    if (finished) {
        return exitCode;
    }
    const int result = QApplication::exec();
    // exitCode is nonzero only after a failed screenshot, and that 1 is returned whatever exec
    // gave.
    return exitCode != 0 ? exitCode : result;
}

} // namespace kestrel
