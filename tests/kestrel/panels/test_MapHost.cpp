// The real map page in the real host: a web view with the page from the
// program's resources, the channel's "sample" object, a generated card's track
// and events, a local tile server on 127.0.0.1 started here, and an
// unreachable tile address for the offline drawing. Screenshots of both go to
// build/artifacts/kestrel.
#include "KestrelTestApp.h"

#include "panels/CGoogleMapDlg2.h"
#include "panels/CGoogleMapDlgWrap.h"
#include "panels/MapConnectionTester.h"
#include "panels/MapFeeder.h"
#include "panels/MapWebPage.h"
#include "shell/AppMessage.h"
#include "skin/CLogoDlg.h"

#include <EventWait.h>
#include <TestSupport.h>
#include <playcore/EventList.h>
#include <playcore/FolderGpsList.h>
#include <playcore/MapFeed.h>
#include <playcore/SensorTrack.h>
#include <playcore/Settings.h>
#include <synth/Synth.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <unistd.h>

namespace {

using namespace kestrel;
namespace map = playcore::map;

// Posted messages that reach the "main window".
class MessageLog : public QObject {
public:
    // One posted application message, keeping its id and both parameters as they arrived.
    struct Entry {
        int id;
        std::int64_t wParam, lParam;
    };
    std::vector<Entry> entries;
    int Count(int id) const {
        return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                              [id](const Entry& e) { return e.id == id; }));
    }

protected:
    // Application messages are recorded and consumed by returning true; every other event goes to
    // QObject's default handling.
    bool event(QEvent* e) override {
        if (const AppMessage* m = AsAppMessage(e)) {
            entries.push_back({m->id(), m->wParam(), m->lParam()});
            return true;
        }
        return QObject::event(e);
    }
};

// Every test and fixture goes through this call to get the shared test application, which the web
// view and the sockets need.
QApplication& WebApp() {
    return kestreltest::App();
}

// A tile server on the loopback address: every GET of /z/x/y.png gets a
// 256 x 256 PNG, HEAD / gets an empty 200. It records paths and User-Agents.
class TileServer : public QObject {
public:
    TileServer() {
        WebApp(); // the server's socket needs the application's event dispatcher
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { Serve(s); });
                // Each socket deletes itself once the peer disconnects.
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QStringList paths;
    QStringList agents;
    int tiles = 0;

private:
    // Bytes are collected per socket until the blank line that ends the headers; a partial header
    // block waits in pending_ for the next readyRead. Any request body is ignored.
    void Serve(QTcpSocket* s) {
        QByteArray& buffer = pending_[s];
        buffer += s->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        pending_.erase(s);
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        const QByteArray method = request.value(0);
        const QString path = QString::fromLatin1(request.value(1));
        // Each request is logged as method and path, for example "HEAD /" from the connection test
        // or "GET /3/7/5.png" for a tile.
        paths << method + QLatin1Char(' ') + path;
        for (const QByteArray& l : lines) {
            // The header name is matched after lower-casing, and mid(11) skips the 11 characters
            // of "user-agent:".
            if (l.toLower().startsWith("user-agent:")) {
                agents << QString::fromLatin1(l.mid(11).trimmed());
            }
        }
        QByteArray body;
        QByteArray type = "text/plain";
        // Only paths ending in .png get an image; every other path, known or not, gets an empty
        // text/plain answer with status 200.
        if (path.endsWith(QLatin1String(".png"))) {
            body = Tile(path);
            type = "image/png";
            ++tiles;
        }
        QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: " + type +
                           "\r\nContent-Length: " + QByteArray::number(body.size()) +
                           "\r\nConnection: close\r\n\r\n";
        // A HEAD answer keeps the headers and Content-Length but leaves out the body.
        if (method != "HEAD") {
            reply += body;
        }
        s->write(reply);
        s->disconnectFromHost();
    }
    // The tile is light green with a border, a centre cross and its own request path written in
    // it, so screenshots show which tile went where.
    static QByteArray Tile(const QString& path) {
        QImage image(256, 256, QImage::Format_RGB32);
        image.fill(QColor(206, 226, 196));
        QPainter p(&image);
        p.setPen(QPen(QColor(120, 150, 120), 2));
        p.drawRect(1, 1, 253, 253);
        p.drawLine(0, 128, 256, 128);
        p.drawLine(128, 0, 128, 256);
        p.setPen(Qt::darkGreen);
        p.drawText(QRect(0, 0, 256, 120), Qt::AlignCenter, path);
        p.end();
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
        return png;
    }
    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> pending_;
};

// A generated card: three recordings of one drive, the second with a G
// impact one third in. Made once for the suite.
struct Card {
    // The card's files sit in a temporary directory; mains keeps only the front recordings, whose
    // names contain "_M.MP4", in the order WriteCard listed them.
    testsupport::TempDir dir;
    std::vector<std::string> mains;
    Card() {
        synth::CardOptions o;
        o.folders = 1;
        o.pairs = 3;
        o.durationSec = 20.0;
        o.mainWidth = o.mainHeight = 64;
        o.rearWidth = 64;
        o.rearHeight = 36;
        o.audio = false;
        // One trigger letter per pair, so the second recording is the G recording that the tests
        // feed as index 1.
        o.triggers = "AGA";
        o.rearMissingEvery = 0;
        o.incompleteLast = false;
        std::vector<std::string> files;
        std::string error;
        if (!synth::WriteCard(dir.path().string(), o, &files, &error)) {
            ADD_FAILURE() << error;
        }
        for (const std::string& f : files) {
            if (f.find("_M.MP4") != std::string::npos) {
                mains.push_back(f);
            }
        }
    }
};

// The card is built on first use and shared by all tests in the process; the pointer is never
// deleted.
Card& TheCard() {
    static Card* card = new Card;
    return *card;
}

using testsupport::WaitFor;

// The map window as the viewer lays it out: host and logo at (0, 20), 370 x 406.
struct MapRig {
    // Members are built in declaration order, so this initializer brings up the application before
    // window and the other widgets are constructed.
    bool appUp = (WebApp(), true); // before any widget member
    testsupport::TempDir startDir;
    MessageLog log;
    std::unique_ptr<CGoogleMapDlgWrap> wrap;
    QWidget window;
    CGoogleMapDlg2* host = nullptr;
    CLogoDlg* logo = nullptr;
    playcore::FolderGpsList folder;
    playcore::SensorTrack section;
    bool sectionLoaded = false;

    explicit MapRig(const std::string& tileUrl) {
        // With an empty template no setting is written, and the wrap keeps its default tile URL;
        // the setting is written before the wrap is built from the same directory.
        if (!tileUrl.empty()) {
            playcore::WriteSetting(startDir.path(), playcore::settings::kMap,
                                   playcore::settings::kTileUrl, tileUrl);
        }
        wrap = std::make_unique<CGoogleMapDlgWrap>(&log, startDir.path());
        // The folder callback always returns the folder's samples; the section callback reports
        // false until Feed has loaded a recording.
        wrap->SetSources([this] { return folder.Samples(); },
                         [this](std::vector<playcore::GpsSample>* out) {
                             if (!sectionLoaded) {
                                 return false;
                             }
                             *out = section.gps();
                             return true;
                         });
        window.setWindowTitle(QStringLiteral("map"));
        window.resize(374, 430);
        host = new CGoogleMapDlg2(&window, wrap.get());
        host->setGeometry(0, 20, 370, 406);
        // The logo has exactly the host's geometry, so the two cover the same area and the wrap is
        // given both to switch between them.
        logo = new CLogoDlg(&window);
        logo->setGeometry(0, 20, 370, 406);
        wrap->SetPanel(host, logo);
        wrap->SetRecordingUsable(true);
        // The tester's probes are the HEAD / requests the tile server logs.
        wrap->StartTester();
        window.show();
    }

    bool Ready() {
        return WaitFor([this] { return wrap->pageReady(); }, 60000);
    }

    // runJavaScript answers asynchronously; this waits up to 10 s for the callback and returns an
    // invalid QVariant if none arrived.
    QVariant Eval(const QString& script) {
        QVariant out;
        bool done = false;
        host->page()->runJavaScript(script, [&](const QVariant& v) {
            out = v;
            done = true;
        });
        WaitFor([&] { return done; }, 10000);
        return out;
    }
    // The page's probe object comes back as JSON text; invalid or missing text gives an empty
    // object, so its fields read as 0, false or empty.
    QJsonObject Probe() {
        return QJsonDocument::fromJson(
                   Eval(QStringLiteral("JSON.stringify(orbitgrplist.Probe())")).toByteArray())
            .object();
    }
    // The selector is placed inside single quotes in the script, which is why the callers write
    // attribute values in double quotes.
    int Count(const char* selector) {
        return Eval(QStringLiteral("document.querySelectorAll('%1').length")
                        .arg(QLatin1String(selector)))
            .toInt();
    }

    // The card's folder track and recording `n` as the current section,
    // with its events, fed as the main window does.
    void Feed(int n) {
        const Card& card = TheCard();
        ASSERT_TRUE(folder.Read(card.mains));
        ASSERT_TRUE(section.Load(card.mains[static_cast<size_t>(n)]));
        synth::RecordingOptions r;
        r.durationSec = 20.0;
        // The frame map uses a 20 s recording's frame count and its frame period in milliseconds
        // (FrameDeltaUs divided by 1000).
        ASSERT_TRUE(section.BuildFrameMap(
            synth::FrameCount(r), static_cast<float>(synth::FrameDeltaUs(r.fps)) / 1000.0f));
        sectionLoaded = true;
        playcore::EventChannelFlags flags;
        const playcore::EventList events = playcore::BuildEventList(section, flags, true);
        events_ = map::EventPointStatements(events, section.accel(), section.gps(), flags, n);
        // The track is reset before the event statements run, so the markers for recording n are
        // added to a fresh track.
        wrap->ResetTrack(n);
        for (const std::string& s : events_.statements) {
            wrap->RunScript(s);
        }
    }
    // Kept after Feed so tests can compare the page's event count and marker images with the
    // statements that were sent.
    map::EventPoints events_;

    // The window is captured from the screen rather than rendered, so the web view's content is
    // included.
    QImage Shot() {
        QScreen* screen = window.screen();
        return screen->grabWindow(window.winId()).toImage();
    }
};

std::string TileTemplate(quint16 port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/{z}/{x}/{y}.png";
}

// A port on the loopback address that nobody listens on.
quint16 ClosedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

TEST(MapHost, PageComesUpReportsReadyAndDrawsTheFedDrive) {
    TileServer tiles;
    MapRig rig(TileTemplate(tiles.port()));
    ASSERT_TRUE(rig.Ready());
    // The ready message arrives exactly once, even though the test waited on pageReady rather than
    // on the message.
    EXPECT_EQ(rig.log.Count(UM_MAP_READY), 1);
    EXPECT_EQ(rig.Eval(QStringLiteral("typeof L")).toString(), QStringLiteral("object"));
    EXPECT_TRUE(rig.wrap->mapOnTop());

    rig.Feed(1);
    ASSERT_FALSE(rig.events_.statements.empty()) << "the G recording has an impact";
    ASSERT_TRUE(
        WaitFor([&] { return rig.Probe()[QStringLiteral("sectionPoints")].toInt() > 0; }, 10000));
    const QJsonObject probe = rig.Probe();
    // The page's section line has one point per sample with a non-zero valid flag.
    EXPECT_EQ(probe[QStringLiteral("sectionPoints")].toInt(),
              static_cast<int>(std::count_if(rig.section.gps().begin(), rig.section.gps().end(),
                                             [](const auto& g) { return g.valid != 0; })));
    EXPECT_EQ(probe[QStringLiteral("trackPoints")].toInt(), static_cast<int>(rig.folder.size()));
    EXPECT_EQ(probe[QStringLiteral("events")].toInt(),
              static_cast<int>(rig.events_.statements.size()));
    // One unbroken drive: one whole-track line; the section split at the marker.
    EXPECT_EQ(rig.Count(".leaflet-track-pane path"), 1);
    EXPECT_GE(rig.Count(".leaflet-section-pane path"), 1);
    EXPECT_EQ(rig.Count("img.leaflet-marker-icon[src^=\"data:image/svg\"]"),
              static_cast<int>(rig.events_.statements.size()));

    // The marker follows the frames the main window reports.
    for (const int frame : {0, 200, 450}) {
        // The three frames move the marker forward through the 20 s recording, and the page must
        // follow each one.
        rig.wrap->SetCurrentFrame(frame);
        rig.wrap->RunScript(map::MoveMarker());
        const playcore::AccelSample* a = rig.section.SampleForFrame(frame);
        ASSERT_NE(a, nullptr);
        // The last section sample whose frame lies below the current one.
        const auto& gps = rig.section.gps();
        // want starts at 0 and stays there when no sample lies below the frame; at frame 0, for
        // example, none does, so the first sample is expected.
        std::size_t want = 0;
        for (std::size_t i = 0; i < gps.size(); ++i) {
            if (gps[i].frame < frame) {
                want = i;
            }
        }
        ASSERT_TRUE(WaitFor(
            [&] {
                const QJsonArray m = rig.Probe()[QStringLiteral("marker")].toArray();
                return m.size() == 2 && std::abs(m[0].toDouble() - gps[want].lat) < 1e-9 &&
                       std::abs(m[1].toDouble() - gps[want].lng) < 1e-9;
            },
            5000))
            << "frame " << frame;
    }
    // The page's frame query returns the last frame set on the wrap as text, here "450".
    EXPECT_EQ(rig.wrap->JS2C_GetRelJpgNum(), QStringLiteral("450"));

    // Tiles came from the local server, asked for with the program's name.
    ASSERT_TRUE(WaitFor([&] { return rig.Probe()[QStringLiteral("tiles")].toBool(); }, 10000))
        << rig.wrap->tester()->probes() << " " << rig.wrap->tester()->reachable() << " "
        << rig.wrap->tiles().url << " " << tiles.paths.join(QLatin1Char(' ')).toStdString();
    // The loaded tiles in the page must have come from the local server, which counted at least
    // one PNG.
    ASSERT_TRUE(WaitFor([&] { return rig.Count(".leaflet-tile-loaded") > 0; }, 15000));
    EXPECT_GT(tiles.tiles, 0);
    EXPECT_TRUE(tiles.paths.contains(QStringLiteral("HEAD /"))) << "the connection test";
    // Every request that carried a User-Agent, tiles and connection tests alike, must name the
    // program.
    for (const QString& agent : tiles.agents) {
        EXPECT_TRUE(agent.startsWith(QLatin1String("BrivonaS/"))) << agent.toStdString();
    }
    QTest::qWait(500);
    kestreltest::SaveArtifact(rig.Shot(), QStringLiteral("map_online"));
}

TEST(MapHost, EventMarkerClickArrivesAsASeekRequest) {
    // A closed port keeps tiles out of the picture; the test only needs the markers and the click.
    MapRig rig(TileTemplate(ClosedPort()));
    ASSERT_TRUE(rig.Ready());
    rig.Feed(1);
    ASSERT_TRUE(WaitFor([&] { return rig.Probe()[QStringLiteral("events")].toInt() > 0; }, 10000));
    // Paused ten seconds away from the first event (so the position marker
    // does not cover its pin): the map centres there and the page's refresh
    // leaves it alone.
    const int ipos = rig.Eval(QStringLiteral("cplist.markers[0].ipos")).toInt();
    // 291 frames is about 10 s at 29.1 frames per second; the frame moves forward or back,
    // whichever stays inside the recording.
    rig.wrap->SetCurrentFrame(ipos < 291 ? ipos + 291 : ipos - 291);
    rig.wrap->SetPlayState(player::PlayState::Paused);
    rig.wrap->RunScript(map::MoveMarker());
    QTest::qWait(1500); // the pan, and a refresh that copies "pause" into the page
    // The pin's point is taken a third of the way down its box, and elementFromPoint checks that
    // no other element lies on top of it there.
    const QJsonObject box =
        QJsonDocument::fromJson(
            rig.Eval(QStringLiteral("(function(){var cp=cplist.markers[0];"
                                    "var e=cp.marker.getElement(),r=e.getBoundingClientRect();"
                                    "var x=r.left+r.width/2,y=r.top+r.height/3;"
                                    "return JSON.stringify({x:x,y:y,ipos:cp.ipos,"
                                    "top:document.elementFromPoint(x,y)===e});})()"))
                .toByteArray())
            .object();
    ASSERT_TRUE(box[QStringLiteral("top")].toBool()) << "nothing covers the pin";
    // Page coordinates are in CSS pixels, and the view is zoomed by kZoomFactor, so they are
    // scaled to widget pixels before the mouse events.
    const double zoom = CGoogleMapDlg2::kZoomFactor;
    const QPoint at(static_cast<int>(box[QStringLiteral("x")].toDouble() * zoom),
                    static_cast<int>(box[QStringLiteral("y")].toDouble() * zoom));
    // Mouse events go to the view's focus proxy, the widget that passes input to the page.
    QWidget* target = rig.host->view()->focusProxy();
    ASSERT_NE(target, nullptr);
    // As a person would: onto the pin, a moment, then the click.
    QTest::mouseMove(target, at);
    QTest::qWait(300);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    ASSERT_TRUE(WaitFor([&] { return rig.log.Count(UM_MAP_REQUEST) > 0; }, 5000));
    const auto request = std::find_if(rig.log.entries.begin(), rig.log.entries.end(),
                                      [](const auto& e) { return e.id == UM_MAP_REQUEST; });
    // The seek request carries the clicked event's frame index as lParam.
    EXPECT_EQ(request->lParam, box[QStringLiteral("ipos")].toInt());
    EXPECT_GT(request->lParam, 0);
}

TEST(MapHost, OfflineTheDriveIsDrawnOnAPlainBackgroundWithAScaleBar) {
    MapRig rig(TileTemplate(ClosedPort()));
    ASSERT_TRUE(rig.Ready()) << "the page needs no network to come up";
    rig.Feed(1);
    ASSERT_TRUE(WaitFor([&] { return rig.Count(".leaflet-section-pane path") > 0; }, 10000));
    // The wait lets the tester send several probes to the closed port before the results are
    // checked.
    QTest::qWait(2500); // a few connection tests
    EXPECT_GT(rig.wrap->tester()->probes(), 0);
    EXPECT_FALSE(rig.wrap->JS2C_ConnectTest());
    EXPECT_TRUE(rig.wrap->pageReady()) << "no tiles does not mean no map";
    EXPECT_FALSE(rig.Probe()[QStringLiteral("tiles")].toBool());
    // With no reachable tile server no tile elements exist, yet the page still draws the track,
    // the event markers and a single scale bar.
    EXPECT_EQ(rig.Count(".leaflet-tile"), 0);
    EXPECT_EQ(rig.Count(".leaflet-control-scale"), 1);
    EXPECT_EQ(rig.Count(".leaflet-track-pane path"), 1);
    EXPECT_GT(rig.Count("img.leaflet-marker-icon[src^=\"data:image/svg\"]"), 0);
    kestreltest::SaveArtifact(rig.Shot(), QStringLiteral("map_offline"));
}

TEST(MapHost, StatementsCarryNamesAsTextAndThePageStaysTheOnlyContent) {
    TileServer server;
    MapRig rig(TileTemplate(server.port()));
    ASSERT_TRUE(rig.Ready());

    // The title mixes a double quote, a backslash, an apostrophe, a closing script tag with a
    // script after it, a newline and raw UTF-8 bytes.
    const std::string nasty =
        "a\"b\\c'</script><script>window.pwned=1</script>\n\xE2\x80\xA8\xE9\x8C\xB2";
    ASSERT_TRUE(rig.wrap->RunScript(map::SetTitle(nasty)));
    ASSERT_TRUE(WaitFor(
        [&] {
            // The page must hold exactly the same text as its title, and the script in the string
            // must not run.
            return rig.Probe()[QStringLiteral("title")].toString() == QString::fromStdString(nasty);
        },
        5000));
    EXPECT_EQ(rig.Eval(QStringLiteral("typeof window.pwned")).toString(),
              QStringLiteral("undefined"));

    // Navigation away and new windows are refused; the page stays.
    const QString evil = QStringLiteral("http://127.0.0.1:%1/evil").arg(server.port());
    // The three ways of leaving the page are a location change, window.open, and a clicked link
    // with a _blank target.
    rig.Eval(QStringLiteral("location.href='%1'").arg(evil));
    rig.Eval(QStringLiteral("window.open('%1')").arg(evil));
    rig.Eval(QStringLiteral("var a=document.createElement('a');a.href='%1';a.target='_blank';"
                            "document.body.appendChild(a);a.click();")
                 .arg(evil));
    QTest::qWait(1000);
    // The page stays on its own URL, at least one navigation was refused, and the server never
    // received the GET for /evil.
    EXPECT_EQ(rig.host->page()->url(), MapWebPage::PageUrl());
    EXPECT_GE(rig.host->page()->refusedNavigations(), 1);
    EXPECT_FALSE(server.paths.contains(QStringLiteral("GET /evil")));
    EXPECT_EQ(rig.Eval(QStringLiteral("typeof orbitgrplist")).toString(), QStringLiteral("object"));

    // The channel offers the page the JS2C_ methods. The one other method a
    // channel always publishes, deleteLater, is refused for registered
    // objects: the host object survives it.
    rig.Eval(QStringLiteral("new QWebChannel(qt.webChannelTransport, function(ch){"
                            "var o=ch.objects.sample;"
                            "window.__sampleKeys=Object.keys(o)"
                            ".filter(function(k){return typeof o[k]==='function';})"
                            ".sort().join('|');"
                            "o.deleteLater();});"));
    // keys collects the names of the sample object's functions, joined with '|', once the new
    // channel has connected.
    QString keys;
    ASSERT_TRUE(WaitFor(
        [&] {
            keys = rig.Eval(QStringLiteral("window.__sampleKeys||''")).toString();
            return !keys.isEmpty();
        },
        5000));
    // The client library's own helpers on every object wrapper.
    const QStringList clientHelpers = {
        QStringLiteral("propertyUpdate"), QStringLiteral("signalEmitted"),
        QStringLiteral("unwrapProperties"), QStringLiteral("unwrapQObject")};
    QStringList published;
    for (const QString& k : keys.split(QLatin1Char('|'))) {
        // Names containing '(' are overload signatures, which are skipped, leaving one name per
        // published method.
        if (!clientHelpers.contains(k) && !k.contains(QLatin1Char('('))) {
            published << k;
        }
    }
    published.removeAll(QStringLiteral("deleteLater"));
    for (const QString& k : published) {
        EXPECT_TRUE(k.startsWith(QLatin1String("JS2C_"))) << k.toStdString();
    }
    // Once deleteLater is dropped, exactly nine JS2C_ methods remain, and nothing else is
    // published.
    EXPECT_EQ(published.size(), 9) << published.join(QLatin1Char(' ')).toStdString();
    QTest::qWait(300);
    // A new channel set up after the deleteLater call must still reach the host object and read
    // back this frame as "77".
    rig.wrap->SetCurrentFrame(77);
    rig.Eval(QStringLiteral("new QWebChannel(qt.webChannelTransport, function(ch){"
                            "ch.objects.sample.JS2C_GetRelJpgNum(function(n){window.__n=n;});});"));
    ASSERT_TRUE(WaitFor(
        [&] { return rig.Eval(QStringLiteral("window.__n")).toString() == QStringLiteral("77"); },
        5000))
        << "the host object still answers";
}

// A wrap with no panel, page or samples still answers every query with its default.
TEST(MapHost, WrapAnswersThePageWithoutAView) {
    WebApp();
    testsupport::TempDir dir;
    MessageLog log;
    CGoogleMapDlgWrap wrap(&log, dir.path());
    EXPECT_EQ(wrap.JS2C_GetRelJpgNum(), QStringLiteral("0")) << "before any position update";
    EXPECT_FALSE(wrap.JS2C_ConnectTest()) << "hidden panel";
    // The GPS answer starts with the sample count, so with no samples the list holds only 0.
    EXPECT_EQ(wrap.JS2C_GetGPSData(), QVariantList{0.0}) << "no samples: only the count";
    EXPECT_FALSE(wrap.JS2C_GetGridData(0).isValid()) << "no track in use";
    EXPECT_EQ(wrap.JS2C_GetMarkName(14), QString());
    EXPECT_EQ(wrap.JS2C_GetMarkName(8), QString::fromUtf8("速度超過"));
    EXPECT_EQ(wrap.JS2C_GetMapURL(), QStringLiteral("qrc:/map/leaflet/leaflet.js"));
    EXPECT_EQ(wrap.tiles().url, map::kDefaultTileUrl);
    // Without a page the statement cannot run, and RunScript reports false.
    EXPECT_FALSE(wrap.RunScript(map::MoveMarker()));

    wrap.SetPosition(35.5, -139.25);
    wrap.SetPlayState(player::PlayState::Paused);
    QVariantMap m = wrap.JS2C_SetSend();
    EXPECT_EQ(m[QStringLiteral("val_command")], QStringLiteral("update"));
    // The coordinates go out as text with six decimals, sign included.
    EXPECT_EQ(m[QStringLiteral("map_lat")], QStringLiteral("35.500000"));
    EXPECT_EQ(m[QStringLiteral("map_lng")], QStringLiteral("-139.250000"));
    // Paused sends "pause", Stopped sends "stop", and Playing sends an empty status.
    EXPECT_EQ(m[QStringLiteral("map_status")], QStringLiteral("pause"));
    wrap.SetPlayState(player::PlayState::Stopped);
    EXPECT_EQ(wrap.JS2C_SetSend()[QStringLiteral("map_status")], QStringLiteral("stop"));
    wrap.SetPlayState(player::PlayState::Playing);
    EXPECT_EQ(wrap.JS2C_SetSend()[QStringLiteral("map_status")], QString());

    // Of the click's arguments, 321 arrives as the seek request's lParam.
    wrap.JS2C_OnClickCrashPoint(0, 2, 321, 1, 35.0, 139.0, 40.0, 0.0);
    // The request is posted, so it reaches the log only once events are processed.
    QCoreApplication::processEvents();
    ASSERT_EQ(log.Count(UM_MAP_REQUEST), 1);
    EXPECT_EQ(log.entries.back().lParam, 321);
}

// A damaged record can say 'A' (valid) with a position off the globe: the
// marker stays where the last usable fix put it.
TEST(MapHost, MarkerIgnoresFixesOffTheGlobe) {
    WebApp();
    testsupport::TempDir dir;
    MessageLog log;
    CGoogleMapDlgWrap wrap(&log, dir.path());
    MapFeeder feeder(wrap);
    playcore::GpsSample g;
    g.valid = 1;
    g.lat = 35.5;
    g.lng = 139.25;
    // The first fix is valid and on the globe, so it sets the marker to 35.5, 139.25.
    feeder.ShowPosition(10, &g, false);
    // Each fix is out of range in one coordinate: a longitude of 1e306, a latitude of 91, and a
    // longitude of -180.5. Each must leave the marker on the last usable position.
    for (const auto& [lat, lng] : {std::pair{35.5, 1e306}, {91.0, 139.0}, {35.5, -180.5}}) {
        playcore::GpsSample off = g;
        off.lat = lat;
        off.lng = lng;
        feeder.ShowPosition(11, &off, false);
        const QVariantMap m = wrap.JS2C_SetSend();
        EXPECT_EQ(m[QStringLiteral("map_lat")].toString(), QStringLiteral("35.500000"))
            << lat << " " << lng;
        EXPECT_EQ(m[QStringLiteral("map_lng")].toString(), QStringLiteral("139.250000"))
            << lat << " " << lng;
    }
}

} // namespace
