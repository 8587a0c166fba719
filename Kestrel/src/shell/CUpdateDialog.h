// The update notice: a 640 x 360 skinned window, centred on its monitor, that
// shows the notice of the update check with its links on a white area and a
// close button "閉じる". Links open in the desktop's browser. Shown by the main
// window on the UI thread when the update worker hands a notice over.
#pragma once

#include "skin/CSkinDialog.h"

#include <playcore/UpdateCheck.h>

#include <QString>
#include <QUrl>

#include <functional>

class QLabel;

namespace kestrel {

class CSkinTextButton;

class CUpdateDialog : public CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kLinkId = 1010;
    static constexpr int kCloseId = 2;

    CUpdateDialog(QWidget* parent, const UiResources& ui);

    // The notice as rich text for the link control: every text segment is
    // escaped (whatever a version file holds shows as text and cannot add a
    // link), line breaks and runs of spaces are kept, and each link shows its
    // own address.
    static QString RichText(const playcore::UpdateNotice& notice);

    // Shows the notice centred on the screen of `over` (or the primary one).
    void ShowNotice(const QString& richText, QWidget* over);

    bool closedByUser() const { return closed_; }
    QLabel* link() const { return link_; }
    CSkinTextButton* closeTextButton() const { return close_; }

    // The link opener (the desktop's browser by default); tests replace it.
    void SetLinkOpener(std::function<void(const QUrl&)> opener) { opener_ = std::move(opener); }

protected:
    void OnCommand(int commandId) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void reject() override;
    // Enter does not close the notice; only the close buttons do.
    void accept() override {}

private:
    void PlaceControls();

    QLabel* link_ = nullptr;
    CSkinTextButton* close_ = nullptr;
    std::function<void(const QUrl&)> opener_;
    bool closed_ = false;
};

} // namespace kestrel
