// The update check end to end against a local HTTP server on 127.0.0.1 that
// serves the four fixed paths: which answers give a notice, what the notice
// says, that markup from the network stays text, that a silent server does
// not hold up shutdown, and the notice window as the main window shows it.
#include "KestrelTestApp.h"

#include "TestSupport.h"
#include "net/CInetConnectionAsync.h"
#include "net/NetworkFetch.h"
#include "shell/CKestrelDlg.h"
#include "shell/CUpdateDialog.h"
#include "shell/StartupPrompts.h"
#include "skin/CSkinTextButton.h"
#include "skin/UiResources.h"

#include <playcore/Settings.h>
#include <playcore/UpdateCheck.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

using namespace kestrel;

namespace {

// A minimal HTTP/1.0 server on the loopback address: known paths get their
// body with status 200, others 404; a path marked silent gets no answer.
class VersionServer : public QObject {
public:
    // The server listens on port 0, so the system chooses a free loopback port, and Base() reads
    // that port back; each accepted socket is answered from its readyRead signal.
    VersionServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several queued connections, so the loop keeps
            // taking sockets until nextPendingConnection returns null.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
            }
        });
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }

    // Keys must match the request path exactly, leading slash included; requested records every
    // path in arrival order, including those from a silent server.
    std::map<std::string, QByteArray> files;
    std::vector<std::string> requested;
    bool silent = false;

private:
    // The whole request line is expected in the first read: "GET /x HTTP/1.0" splits on spaces
    // into three words, and words[1] is "/x". A read with fewer than two words is dropped and its
    // socket stays open.
    void Answer(QTcpSocket* socket) {
        const QByteArray request = socket->readAll();
        const QList<QByteArray> words = request.split(' ');
        if (words.size() < 2) {
            return;
        }
        const std::string path = words[1].toStdString();
        requested.push_back(path);
        // A silent server records the path but never writes or disconnects, so the client keeps
        // waiting until it gives up or is stopped.
        if (silent) {
            return;
        }
        const auto it = files.find(path);
        // An unknown path gets status 404 with the body "not found", which is how the cases model
        // a missing file.
        const QByteArray body = it != files.end() ? it->second : QByteArray("not found");
        QByteArray head = it != files.end() ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n";
        // Content-Length comes from the body's size; "VER:2.1.0", for example, gives 9.
        head += "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
                "\r\n\r\n";
        socket->write(head + body);
        // Closing after the write marks the end of the HTTP/1.0 response for the client.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
};

// Filled in by the two signals: finished is set by updateFinished, noticeShown is its argument,
// and notice holds the text from updateNotice, which stays empty when no notice is sent.
struct Outcome {
    bool finished = false;
    bool noticeShown = false;
    QString notice;
};

// Runs one update check to its end on the worker and collects what it said.
Outcome RunCheck(VersionServer& server, const std::string& firmwareInUse) {
    CInetConnectionAsync inet;
    Outcome out;
    // The lambdas capture out by reference; using &inet as the context object ends the connections
    // when inet is destroyed, before out leaves scope.
    QObject::connect(&inet, &CInetConnectionAsync::updateNotice, &inet,
                     [&out](const QString& text) { out.notice = text; });
    QObject::connect(&inet, &CInetConnectionAsync::updateFinished, &inet, [&out](bool shown) {
        out.finished = true;
        out.noticeShown = shown;
    });
    inet.StartUpdateCheck(server.Base(), firmwareInUse,
                          playcore::UpdateTexts::From(playcore::UiTexts(0)));
    // qWaitFor keeps processing events, so the server, which lives on this thread, can answer
    // while the test waits up to 15 s for updateFinished.
    EXPECT_TRUE(QTest::qWaitFor([&out] { return out.finished; }, 15000));
    inet.Stop();
    // Signals already queued from the worker are delivered now, while inet and out still exist.
    QCoreApplication::processEvents();
    return out;
}

// These are the two paths the check requests under the base; the firmware path is requested only
// when a firmware version in use is given.
constexpr char kViewerFile[] = "/0_recorder/viewer/Brivona/Brivona_version.txt";
constexpr char kFirmwareFile[] = "/taiou/dr_updata/tr80a/tr80a_sw_version.txt";

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override { kestreltest::App(); }
};

} // namespace

TEST_F(UpdateCheck, AnswersDecideTheNotice) {
    struct Case {
        const char* name;
        std::optional<QByteArray> viewer; // nullopt: the file is missing
        std::optional<QByteArray> firmware;
        std::string firmwareInUse;
        bool notice;
    };
    // By these expectations, a trailing CR LF after an equal version still counts as different and
    // gives a notice, while 260 digits after the marker, a body without "VER:", and a missing
    // viewer file give none.
    const std::vector<Case> cases = {
        {"equal versions", "VER:" + QByteArray(playcore::kProgramVersion), "VER:1.02.03",
         "V1.02.03.0004", false},
        {"line break after the version", "VER:" + QByteArray(playcore::kProgramVersion) + "\r\n",
         std::nullopt, "", true},
        {"viewer file missing", std::nullopt, "VER:9.9.9", "V1.02.03.0004", false},
        {"no marker", "2.1.0", std::nullopt, "", false},
        {"260 characters after the marker", "VER:" + QByteArray(260, '3'), std::nullopt, "", false},
        {"newer firmware", "VER:" + QByteArray(playcore::kProgramVersion), "info VER:V1.02.04.0001",
         "V1.02.03.0004", true},
        {"newer viewer", "VER:2.1.0", std::nullopt, "", true},
    };
    for (const Case& c : cases) {
        // Each case uses a new server, so requested starts empty and no files carry over from the
        // previous case.
        VersionServer server;
        if (c.viewer) {
            server.files[kViewerFile] = *c.viewer;
        }
        if (c.firmware) {
            server.files[kFirmwareFile] = *c.firmware;
        }
        const Outcome out = RunCheck(server, c.firmwareInUse);
        EXPECT_TRUE(out.finished) << c.name;
        EXPECT_EQ(out.noticeShown, c.notice) << c.name;
        // The notice text is non-empty exactly when updateFinished reports that a notice was
        // shown.
        EXPECT_EQ(!out.notice.isEmpty(), c.notice) << c.name;
        // The firmware file is asked for only when a firmware version is in use.
        const bool askedFirmware = std::find(server.requested.begin(), server.requested.end(),
                                             kFirmwareFile) != server.requested.end();
        EXPECT_EQ(askedFirmware, !c.firmwareInUse.empty()) << c.name;
    }
}

TEST_F(UpdateCheck, NoticeNamesBothVersionsAndPages) {
    VersionServer server;
    server.files[kViewerFile] = "VER:2.1.0";
    server.files[kFirmwareFile] = "VER:V1.02.04.0001";
    const Outcome out = RunCheck(server, "V1.02.03.0004");
    ASSERT_TRUE(out.noticeShown);
    QLabel label;
    label.setText(out.notice);
    EXPECT_TRUE(out.notice.contains(
        QString::fromStdString(server.Base() + "/0_recorder/viewer/Brivona/viewer.html")));
    EXPECT_TRUE(out.notice.contains(
        QString::fromStdString(server.Base() + "/taiou/dr_updata/tr80a/tr80a.html")));
    EXPECT_TRUE(out.notice.contains(QStringLiteral("1.02.03")));
    EXPECT_TRUE(out.notice.contains(QStringLiteral("1.02.04")));
    EXPECT_TRUE(out.notice.contains(QStringLiteral("2.1.0")));
    // Exactly two links appear: the viewer page and the firmware page named above.
    EXPECT_EQ(out.notice.count(QStringLiteral("<a href=")), 2);
}

TEST_F(UpdateCheck, MarkupFromTheServerShowsAsText) {
    VersionServer server;
    // The body after the marker is raw markup: a link to another host and a bold tag.
    server.files[kViewerFile] = "VER:<a href=\"http://elsewhere/\">3.0</a><b>bold</b>";
    const Outcome out = RunCheck(server, "");
    ASSERT_TRUE(out.noticeShown);
    // Only the program's own link is a link; the server's markup is escaped.
    EXPECT_EQ(out.notice.count(QStringLiteral("<a href=")), 1);
    EXPECT_FALSE(out.notice.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(out.notice.contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt;")));

    UiResources ui;
    ui.InitWith(96, 96, 0, std::filesystem::temp_directory_path());
    CUpdateDialog dialog(nullptr, ui);
    dialog.ShowNotice(out.notice, nullptr);
    // The dialog's label still shows "&lt;a href", so the server's tag reaches the screen as
    // literal text and not as a second link.
    EXPECT_TRUE(dialog.link()->text().contains(QStringLiteral("&lt;a href")));
}

TEST_F(UpdateCheck, SilentServerDoesNotHoldUpShutdown) {
    VersionServer server;
    server.silent = true;
    CInetConnectionAsync inet;
    inet.StartUpdateCheck(server.Base(), "", playcore::UpdateTexts::From(playcore::UiTexts(0)));
    // The wait ends once the request has reached the server, so Stop below interrupts a request
    // that is already in flight.
    ASSERT_TRUE(QTest::qWaitFor([&server] { return !server.requested.empty(); }, 5000));
    QElapsedTimer clock;
    clock.start();
    inet.Stop();
    // The request would wait 10 s for an answer; stopping abandons it at once.
    EXPECT_LT(clock.elapsed(), 2000);
}

// An empty base still marks the check as started but sends no request; the second start finds it
// already started and does nothing, so the server sees no request.
TEST_F(UpdateCheck, OncePerProcessAndNothingWithoutServer) {
    VersionServer server;
    server.files[kViewerFile] = "VER:2.1.0";
    CInetConnectionAsync inet;
    int notices = 0;
    QObject::connect(&inet, &CInetConnectionAsync::updateNotice, &inet,
                     [&notices](const QString&) { ++notices; });
    inet.StartUpdateCheck("", "", playcore::UpdateTexts::From(playcore::UiTexts(0)));
    EXPECT_TRUE(inet.updateStarted());
    // A later start (a repeated deferred start-up) does nothing.
    inet.StartUpdateCheck(server.Base(), "", playcore::UpdateTexts::From(playcore::UiTexts(0)));
    // The 300 ms wait gives a second check the time to reach the server if it had been started.
    QTest::qWait(300);
    inet.Stop();
    EXPECT_TRUE(server.requested.empty());
    EXPECT_EQ(notices, 0);
}

TEST_F(UpdateCheck, FetchKeepsOnlyTheFirstBlock) {
    VersionServer server;
    server.files["/big"] = QByteArray(5000, 'x');
    QNetworkAccessManager manager;
    // With a 1024-byte limit and a 5000 ms timeout, a 5000-byte body comes back cut to its first
    // 1024 bytes, and the fetch still counts as ok.
    const net::FetchResult result = net::FetchBlocking(
        manager, QUrl(QString::fromStdString(server.Base() + "/big")), 1024, 5000, nullptr);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.body.size(), 1024);
    const net::FetchResult missing = net::FetchBlocking(
        manager, QUrl(QString::fromStdString(server.Base() + "/none")), 1024, 5000, nullptr);
    // A 404 answer makes the fetch fail while still reporting the status code.
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.httpStatus, 404);
}

namespace {

// Both prompts return 1 at once, so Initialise runs without any dialog waiting for input.
class NoPrompts : public StartupPrompts {
public:
    int SelectProduct(QWidget*, const UiResources&) override { return 1; }
    int ShowMessage(QWidget*, const UiResources&, const QString&, const QString&, int) override {
        return 1;
    }
};

} // namespace

TEST_F(UpdateCheck, MainWindowShowsTheNoticeFromTheConfiguredServer) {
    VersionServer server;
    server.files[kViewerFile] = "VER:2.1.0";
    testsupport::TempDir dir;
    const auto previous = std::filesystem::current_path();
    // The main window starts with the temporary directory as its working directory, and the update
    // server setting is written into that same directory.
    std::filesystem::current_path(dir.path());
    ASSERT_TRUE(playcore::WriteSetting(dir.path(), playcore::settings::kUpdate,
                                       playcore::settings::kServer, server.Base()));
    NoPrompts prompts;
    {
        // The inner block destroys the window before the old working directory is restored.
        CKestrelDlg dlg(prompts);
        dlg.show();
        ASSERT_TRUE(dlg.Initialise());
        ASSERT_TRUE(QTest::qWaitFor(
            [&dlg] {
                // The notice window is found as a child of the main window; the wait ends once it
                // is visible, up to 15 s.
                auto* shown = dlg.findChild<CUpdateDialog*>();
                return shown != nullptr && shown->isVisible();
            },
            15000));
        CUpdateDialog* notice = dlg.findChild<CUpdateDialog*>();
        EXPECT_EQ(notice->size(), QSize(640, 360));
        EXPECT_EQ(notice->link()->geometry(), QRect(10, 30, 620, 280));
        EXPECT_EQ(notice->closeTextButton()->geometry(), QRect(530, 320, 100, 30));
        QUrl opened;
        // The opener is replaced, so activating the link records the URL instead of opening it
        // elsewhere.
        notice->SetLinkOpener([&opened](const QUrl& url) { opened = url; });
        emit notice->link()->linkActivated(
            QString::fromStdString(server.Base() + "/0_recorder/viewer/Brivona/viewer.html"));
        EXPECT_EQ(opened.path(), QStringLiteral("/0_recorder/viewer/Brivona/viewer.html"));
        QTest::qWait(100);
        kestreltest::SaveArtifact(notice->grab().toImage(), QStringLiteral("update_notice"));
        // The white area ends 50 pixels above the bottom.
        const QImage shot = notice->grab().toImage();
        // In a 640 x 360 window the white area ends at y = 310, so y = 300 lies inside it and y =
        // 340 lies in the lower band that holds the close button (y 320 to 350).
        EXPECT_EQ(shot.pixelColor(5, 300), QColor(Qt::white));
        EXPECT_NE(shot.pixelColor(5, 340), QColor(Qt::white));
        QTest::mouseClick(notice->closeTextButton(), Qt::LeftButton);
        EXPECT_FALSE(notice->isVisible());
        // Pressing the close button hides the window and records that the user closed it.
        EXPECT_TRUE(notice->closedByUser());
    }
    std::filesystem::current_path(previous);
}
