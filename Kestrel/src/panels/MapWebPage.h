// The web page object of the map view: the map page is the only content it
// ever shows. Every navigation other than loading that page (links, form
// posts, scripted location changes, frames) is refused, no new window is ever
// created, and the page's console output is dropped.
#pragma once

#include <QUrl>
#include <QWebEnginePage>

namespace kestrel {

class MapWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // The one address the page may show.
    static QUrl PageUrl();

    MapWebPage(QWebEngineProfile* profile, QObject* parent);

    // How many navigations were refused (for tests and logs).
    int refusedNavigations() const { return refused_; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;

private:
    int refused_ = 0;
};

} // namespace kestrel
