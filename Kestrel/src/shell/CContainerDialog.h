// A floating skinned window holding one child at (0, 20) under its caption:
// the map window (map host or logo panel) and, as CMovieDialog, the separate
// movie window. It remembers its own rectangle whenever the user moves it
// while it is visible.
#pragma once

#include "skin/CSkinDialog.h"

namespace kestrel {

class CContainerDialog : public CSkinDialog {
    Q_OBJECT
public:
    CContainerDialog(QWidget* parent, const UiResources& ui, Qt::WindowFlags extra = {});

    // Whether the user has moved the window since it was last placed by the program.
    bool movedByUser() const { return movedByUser_; }
    void PlaceAt(const QRect& screenRect);
    QRect savedRect() const { return savedRect_; }

    // Escape, or the window manager's close: the window hides itself.
    void reject() override;

signals:
    // The user closed the window (not a hide by the program).
    void closedByUser();

protected:
    void moveEvent(QMoveEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QRect savedRect_;
    bool placing_ = false;
    bool movedByUser_ = false;
};

} // namespace kestrel
