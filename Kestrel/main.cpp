// BrivonaS: the viewer for the recordings of a 360-degree dash camera.
#include "shell/CKestrelApp.h"

#include "panels/CGoogleMapDlg2.h"
#include "shell/QtTranslations.h"

#include <playcore/TemporaryCleanup.h>
#include <playcore/Version.h>

#include <QApplication>

int main(int argc, char** argv) {
    // --help, --version and a wrong argument are answered before anything
    // needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    if (const int answered = kestrel::AnswerWithoutWindow(kestrel::ParseAppOptions(arguments));
        answered >= 0) {
        return answered;
    }
    // A file tool's output being written under a temporary name (on a card
    // without anonymous files) is removed when SIGINT, SIGTERM or SIGHUP
    // ends the viewer, as it is for the command line.
    playcore::InstallTemporaryCleanup();
    kestrel::CGoogleMapDlg2::PrepareEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrivonaS"));
    QApplication::setApplicationVersion(QString::fromLatin1(playcore::kProgramVersion));
    kestrel::LoadQtTranslations(app);
    kestrel::CKestrelApp application;
    return application.Run(QApplication::arguments());
}
