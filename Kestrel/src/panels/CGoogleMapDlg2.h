// The map host: a web view showing the map page from the program's resources,
// with a web channel whose host object ("sample") forwards the page's JS2C_
// calls to the map wrap. The view is created when the host is first shown.
//
// The view runs in a profile of its own that keeps nothing on disk and names
// the program in its User-Agent. When the web engine cannot start or its page
// process ends, hostFailed() is emitted and the map window keeps its logo
// panel; nothing else is affected.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

namespace kestrel {

class CGoogleMapDlgWrap;
class HostWebViewObject;
class MapWebPage;

class CGoogleMapDlg2 : public QWidget {
    Q_OBJECT
public:
    // Page zoom of the view, as the map window's size was laid out for.
    static constexpr double kZoomFactor = 0.65;

    // Before the application object exists: the web engine cannot sandbox
    // its page process when the program runs as root and would end the whole
    // process instead; the page is the program's own and loads only tiles,
    // so as root it runs without the sandbox.
    static void PrepareEnvironment();

    CGoogleMapDlg2(QWidget* parent, CGoogleMapDlgWrap* wrap);
    ~CGoogleMapDlg2() override;

    // Creates the view and loads the page (once; showing the host does it).
    void Start();
    // Runs a statement in the page; false when no page is loaded.
    bool RunScript(const QString& statement);

    bool started() const { return started_; }
    bool failed() const { return failed_; }
    QWebEngineView* view() const { return view_; }
    MapWebPage* page() const { return page_; }

signals:
    void hostFailed();

protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void Fail();

    CGoogleMapDlgWrap* wrap_;
    QWebEngineProfile* profile_ = nullptr;
    MapWebPage* page_ = nullptr;
    QWebChannel* channel_ = nullptr;
    HostWebViewObject* hostObject_ = nullptr;
    QWebEngineView* view_ = nullptr;
    bool started_ = false;
    bool loaded_ = false;
    bool failed_ = false;
};

} // namespace kestrel
