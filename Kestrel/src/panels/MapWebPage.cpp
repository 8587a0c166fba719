/*
 * Restricts the map view to the map page. A navigation is accepted only in the main frame, with an
 * address that equals the page address once the fragment is dropped, and with a typed, reload or
 * other-type load. Every refusal is counted.
 */
#include "panels/MapWebPage.h"

namespace kestrel {

QUrl MapWebPage::PageUrl() {
    return QUrl(QStringLiteral("qrc:/map/map.html"));
}

MapWebPage::MapWebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {}

// A link click to the page itself is refused, because its type is none of the three accepted ones.
bool MapWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    const bool thePage = isMainFrame && url.adjusted(QUrl::RemoveFragment) == PageUrl() &&
                         (type == NavigationTypeTyped || type == NavigationTypeReload ||
                          type == NavigationTypeOther);
    if (!thePage) {
        ++refused_;
    }
    return thePage;
}

// Returning null declines every new window.
QWebEnginePage* MapWebPage::createWindow(WebWindowType) {
    return nullptr;
}

void MapWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                          const QString&) {}

} // namespace kestrel
