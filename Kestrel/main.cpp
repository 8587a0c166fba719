// BrivonaS: the viewer for the recordings of a 360-degree dash camera.
#include "shell/CKestrelApp.h"

#include "panels/CGoogleMapDlg2.h"

#include <playcore/TemporaryCleanup.h>

#include <QApplication>

int main(int argc, char** argv) {
    // A file tool's output being written under a temporary name (on a card
    // without anonymous files) is removed when SIGINT, SIGTERM or SIGHUP
    // ends the viewer, as it is for the command line.
    playcore::InstallTemporaryCleanup();
    kestrel::CGoogleMapDlg2::PrepareEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrivonaS"));
    kestrel::CKestrelApp application;
    return application.Run(QApplication::arguments());
}
