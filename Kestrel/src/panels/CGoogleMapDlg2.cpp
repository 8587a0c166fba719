#include "panels/CGoogleMapDlg2.h"

#include "net/NetworkFetch.h"
#include "panels/HostWebViewObject.h"
#include "panels/MapWebPage.h"

#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

// The page and the bundled map library are resources of this static library;
// naming them here keeps the linker from dropping them.
static void InitMapResources() {
    Q_INIT_RESOURCE(map);
    Q_INIT_RESOURCE(leaflet);
}

namespace kestrel {

void CGoogleMapDlg2::PrepareEnvironment() {
    // The page is drawn by the software scene graph: the map is flat 2D, and
    // an OpenGL-composited web view beside the video windows' own OpenGL
    // contexts (which the web engine makes share one global context) brought
    // the widget compositing down when the main window changed size.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
}

CGoogleMapDlg2::CGoogleMapDlg2(QWidget* parent, CGoogleMapDlgWrap* wrap)
    : QWidget(parent), wrap_(wrap) {
    InitMapResources();
}

CGoogleMapDlg2::~CGoogleMapDlg2() {
    if (channel_ != nullptr && hostObject_ != nullptr) {
        channel_->deregisterObject(hostObject_);
    }
    // The view and the page go before the profile they use.
    delete view_;
    delete page_;
}

void CGoogleMapDlg2::Start() {
    if (started_) {
        return;
    }
    started_ = true;
    profile_ = new QWebEngineProfile(this); // off the record: nothing on disk
    // Tile servers ask programs to name themselves; the tiles go with the
    // same User-Agent as every other request of the program.
    profile_->setHttpUserAgent(QString::fromLatin1(net::UserAgent()));
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);

    page_ = new MapWebPage(profile_, nullptr);
    QWebEngineSettings* s = page_->settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);

    channel_ = new QWebChannel(page_);
    hostObject_ = new HostWebViewObject(wrap_, channel_);
    channel_->registerObject(QStringLiteral("sample"), hostObject_);
    page_->setWebChannel(channel_);

    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus) {
                    Fail();
                }
            });
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok) {
            Fail();
            return;
        }
        loaded_ = true;
        page_->setZoomFactor(kZoomFactor);
    });

    view_ = new QWebEngineView(this);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    view_->setPage(page_);
    view_->setGeometry(rect());
    page_->setZoomFactor(kZoomFactor);
    view_->show();
    page_->load(MapWebPage::PageUrl());
}

bool CGoogleMapDlg2::RunScript(const QString& statement) {
    if (page_ == nullptr || !loaded_ || failed_) {
        return false;
    }
    page_->runJavaScript(statement);
    return true;
}

void CGoogleMapDlg2::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Start();
}

void CGoogleMapDlg2::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (view_ != nullptr) {
        view_->setGeometry(rect());
    }
}

void CGoogleMapDlg2::Fail() {
    if (failed_) {
        return;
    }
    failed_ = true;
    loaded_ = false;
    emit hostFailed();
}

} // namespace kestrel
