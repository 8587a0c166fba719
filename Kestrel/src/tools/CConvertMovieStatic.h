// The mask dialog's preview window (1000 x 500): shows the preview job's
// pictures and turns the left button's press, drag and release into region
// edits (preview pixels; the release is clamped to the window), then posts
// UM_CONVERT_REGIONS to its dialog.
#pragma once

#include <player/MaskRegions.h>

#include <QImage>
#include <QWidget>

namespace kestrel {

class CConvertMovieStatic : public QWidget {
    Q_OBJECT
public:
    CConvertMovieStatic(QWidget* dialog, player::MaskRegions& regions);

    void ShowPicture(const QImage& image);
    const QImage& picture() const { return picture_; }
    int picturesShown() const { return shown_; }
    bool pressed() const { return pressed_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QWidget* dialog_;
    player::MaskRegions& regions_;
    QImage picture_;
    int shown_ = 0;
    bool pressed_ = false;
};

} // namespace kestrel
