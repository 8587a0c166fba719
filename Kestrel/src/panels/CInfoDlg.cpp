/*
 * Draws the information panel for the frame being played from values the main window stores, and
 * reports toggle presses to the message target. In the small and medium layouts the widget paints
 * itself through Render and PaintPanel into an image, then copies it. In the large layout it
 * paints only its background, while a CInfoStrip on the strip parent draws the texts through
 * PaintStrip. SetSpeedCode, SetFrame and Clear repaint at once through PaintNow, while the other
 * setters only store and wait for the next SetFrame. The panel background is cached and rebuilt
 * when the size changes.
 */
#include "panels/CInfoDlg.h"

#include "panels/CInfoStrip.h"
#include "panels/CInfoToggle.h"
#include "panels/InfoPanelFormat.h"
#include "shell/AppMessage.h"
#include "skin/SensorArt.h"
#include "skin/UiResources.h"

#include <QPainter>

namespace kestrel {

namespace {

// The toggles' object names use consecutive numbers from here, e.g. "toggle38600" for column 0.
constexpr int kFirstToggleId = 38600;

QColor ColumnColor(int column) {
    return SensorArt::CurveColor(column);
}

// A font no larger than `font` in which `text` fits `width` (text keeps to
// its rectangle even where the nominal size would not).
QFont Fitted(const QFont& font, const QString& text, int width) {
    // Example: a 20 px font whose text is 150 px wide in a 100 px rectangle becomes 20 * 100 / 150
    // = 13 px; it never goes below 6 px.
    QFont f = font;
    const int natural = QFontMetrics(f).horizontalAdvance(text);
    // Only shrinks. Nothing changes for a zero width or a font without a pixel size, whose
    // pixelSize is not positive.
    if (natural > width && width > 0 && f.pixelSize() > 0) {
        f.setPixelSize(std::max(6, f.pixelSize() * width / natural));
    }
    return f;
}

void DrawFitted(QPainter& p, const QFont& font, const QRect& r, int align, const QString& text) {
    p.setFont(Fitted(font, text, r.width()));
    // TextDontClip lets text that is still too wide at the 6 px floor run past the rectangle
    // rather than be cut.
    p.drawText(r, align | Qt::TextSingleLine | Qt::TextDontClip, text);
}

QImage Scaled(const QImage& image, double scale) {
    // A null image or a scale of exactly 1.0 is returned unchanged; otherwise the new size is
    // truncated to whole pixels.
    if (image.isNull() || scale == 1.0) {
        return image;
    }
    return image.scaled(static_cast<int>(image.width() * scale),
                        static_cast<int>(image.height() * scale), Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

} // namespace

CInfoDlg::CInfoDlg(QWidget* parent, const UiResources& ui, QObject* messageTarget,
                   QWidget* stripParent)
    : QWidget(parent), ui_(ui), target_(messageTarget), stripParent_(stripParent) {
    setObjectName(QStringLiteral("CInfoDlg"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(ui.Font(10));
    for (int i = 0; i < 3; ++i) {
        auto* t = new CInfoToggle(this, i);
        t->setObjectName(QStringLiteral("toggle%1").arg(kFirstToggleId + i));
        t->setGeometry(ToggleRect(i));
        // The toggles show the curves' state, which starts with every curve shown.
        t->setChecked(true);
        // clicked arrives after the checkable button has flipped itself, so OnToggle reads the new
        // state.
        connect(t, &QAbstractButton::clicked, this, [this, i] { OnToggle(i); });
        toggles_[static_cast<size_t>(i)] = t;
    }
    if (stripParent_ != nullptr) {
        // The strip belongs to another widget's tree, so the destructor deletes it; its paint
        // callback calls back into this panel. It stays hidden until PlaceStrip shows it.
        strip_ = new CInfoStrip(stripParent_, [this](QPainter& p) { PaintStrip(p); });
        strip_->hide();
    }
    // caption_ starts empty, so this paints only if speed code 0 has a label.
    SetSpeedCode(0);
}

CInfoDlg::~CInfoDlg() {
    // The strip's parent is stripParent_, not this panel, so it is deleted here along with the
    // panel.
    delete strip_;
}

void CInfoDlg::SetLayout(Layout layout, bool fullScreen) {
    layout_ = layout;
    fullScreen_ = fullScreen;
    for (CInfoToggle* t : toggles_) {
        // The toggles appear only in the small layout.
        t->setVisible(layout_ == Layout::Small);
    }
    PlaceStrip();
    update();
}

void CInfoDlg::PlaceStrip() {
    if (strip_ == nullptr) {
        return;
    }
    // The strip shows only in the large layout outside full screen; raise keeps it above the main
    // window's other children.
    if (layout_ == Layout::Large && !fullScreen_) {
        strip_->setGeometry(StatusStripRect(stripParent_->size()));
        strip_->show();
        strip_->raise();
        strip_->update();
    } else {
        strip_->hide();
    }
}

void CInfoDlg::SetSpeedCode(int speedCode) {
    const int id = SpeedLabelTextId(speedCode);
    // An unknown code gives a negative id and so an empty caption.
    const QString caption = id >= 0 ? ui_.Text(id) : QString();
    // A repaint happens only when the caption changes.
    if (caption != caption_) {
        caption_ = caption;
        PaintNow();
    }
}

void CInfoDlg::SetStartTime(const playcore::CalendarTime& start, bool valid) {
    // Stored only; the date is drawn on the next paint.
    start_ = start;
    dateValid_ = valid;
}

void CInfoDlg::SetIconCode(int code) {
    iconCode_ = code;
}

void CInfoDlg::SetFramePeriod(float periodMs) {
    framePeriod_ = periodMs;
}

void CInfoDlg::SetValues(const Values& values) {
    values_ = values;
}

void CInfoDlg::SetFrame(int32_t frame, bool paint) {
    frame_ = frame;
    if (paint) {
        PaintNow();
    }
}

void CInfoDlg::Clear() {
    // The defaults of Values: every acceleration absent, status 'M', no GPS and no speed.
    values_ = Values{};
    frame_ = -1;
    iconCode_ = 0;
    PaintNow();
}

void CInfoDlg::PaintNow() {
    // repaint paints at once rather than queueing. In the large layout only a visible strip has
    // content to paint, and a hidden panel is skipped.
    if (layout_ == Layout::Large) {
        if (strip_ != nullptr && strip_->isVisible()) {
            strip_->repaint();
        }
    } else if (isVisible()) {
        repaint();
    }
}

bool CInfoDlg::toggle(int index) const {
    // An index outside 0..2 reads as off.
    return index >= 0 && index < kToggleCount && toggles_[static_cast<size_t>(index)]->isChecked();
}

void CInfoDlg::SetToggle(int index, bool on) {
    if (index >= 0 && index < kToggleCount) {
        toggles_[static_cast<size_t>(index)]->setChecked(on);
    }
}

void CInfoDlg::OnToggle(int index) {
    // The button has flipped itself; its state is the curve's new state.
    PostAppMessage(target_, UM_INFO_TOGGLE, index, toggle(index) ? 1 : 0);
}

QString CInfoDlg::AccelText(int column) const {
    const auto text = FormatAccel(values_.g[static_cast<size_t>(column)]);
    // FormatAccel gives no text for a missing value, and the placeholder text is used instead.
    return text ? QString::fromStdString(*text)
                : QString::fromLatin1(playcore::kPanelAccelPlaceholder);
}

QString CInfoDlg::DateText() const {
    if (dateValid_) {
        // Both a valid start and a computable frame time are needed; otherwise the placeholder
        // text is returned.
        if (const auto t = FrameTime(start_, frame_, framePeriod_)) {
            return QString::fromStdString(FormatPanelDate(*t));
        }
    }
    return QString::fromLatin1(playcore::kPanelDatePlaceholder);
}

QString CInfoDlg::SpeedText() const {
    const auto number = FormatSpeedNumber(values_.gpsValid, values_.speed);
    // No number gives an empty string, which PaintTexts takes as the sign to draw the placeholder
    // image.
    return number ? QString::fromStdString(*number) : QString();
}

void CInfoDlg::PaintTexts(QPainter& p, const InfoPanelGeometry& g) const {
    p.setPen(Qt::white);
    // The strip's rectangles overlap one another: there the placeholder
    // texts stand alone, without their frames.
    const bool frames = layout_ != Layout::Large;
    // The date and time, or the placeholder.
    const bool hasDate = dateValid_ && FrameTime(start_, frame_, framePeriod_).has_value();
    // The placeholder image goes under the date only where frames are drawn; the date text, or its
    // placeholder, is drawn over it.
    if (!hasDate && frames) {
        p.drawImage(g.date.topLeft(), SensorArt::Placeholder(g.date.size()));
    }
    p.setPen(Qt::white);
    DrawFitted(p, ui_.Font(g.dateFont), g.date, Qt::AlignLeft | Qt::AlignVCenter, DateText());

    // The speed label.
    p.setFont(ui_.Font(g.captionFont));
    p.drawText(g.caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption_);

    // The vehicle speed: the number in the rectangle narrowed by a, the unit
    // in the rectangle moved down by b.
    const QString number = SpeedText();
    // The number's rectangle gives up speedNarrow pixels on the right, which the unit then uses.
    const QRect numberRect = g.speed.adjusted(0, 0, -g.speedNarrow, 0);
    const QFont& speedFont = ui_.Font(g.speedFont);
    if (number.isEmpty() && frames) {
        // The placeholder is no taller than one line of the speed font.
        const int h = std::min(numberRect.height(), QFontMetrics(speedFont).height());
        p.drawImage(numberRect.topLeft(), SensorArt::Placeholder(QSize(numberRect.width(), h)));
    } else if (!number.isEmpty()) {
        DrawFitted(p, speedFont, numberRect, Qt::AlignRight | Qt::AlignTop, number);
    }
    // The unit keeps to the room the number leaves it.
    p.setFont(Fitted(speedFont, QStringLiteral("km/h"), std::max(g.speedNarrow, 24)));
    p.drawText(g.speed.translated(0, g.speedDrop),
               Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
               QStringLiteral("km/h"));
}

void CInfoDlg::PaintPanel(QPainter& p, QSize size) const {
    const InfoPanelGeometry g = InfoPanelLayout(layout_, size);
    // PaintPanel is const, so background_ is mutable; it is rebuilt only when the painted size
    // differs from the cached one.
    if (background_.size() != size) {
        background_ = SensorArt::PanelBackground(size);
    }
    p.drawImage(0, 0, background_);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    if (g.accelBlock) {
        const QFont& font = ui_.Font(g.accelFont);
        for (int k = 0; k < 3; ++k) {
            const QRect label = g.labels[static_cast<size_t>(k)];
            p.setPen(ColumnColor(k));
            p.setFont(ui_.Font(g.labelFont));
            // Column labels use consecutive text ids starting at 65, one per column.
            p.drawText(label, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, ui_.Text(65 + k));
            // Right-aligned on the rectangle's right edge; a value wider than
            // the rectangle grows to the left, within its column.
            const QRect room = g.valueRoom[static_cast<size_t>(k)];
            // For a missing value the placeholder image goes beneath, and the placeholder text
            // from AccelText is drawn over it.
            if (!FormatAccel(values_.g[static_cast<size_t>(k)])) {
                p.drawImage(room.topLeft(), SensorArt::Placeholder(room.size()));
            }
            const QString text = AccelText(k);
            p.setFont(Fitted(font, text, room.width()));
            p.drawText(room,
                       Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                       text);
        }
    }
    PaintTexts(p, g);

    if (g.icons) {
        const QImage resolution = SensorArt::ResolutionIcon(iconCode_, layout_ == Layout::Medium);
        if (!resolution.isNull()) {
            p.drawImage(g.resolutionIcon, resolution);
        }
        // A status letter of 'R' or 'r' selects the other status icon.
        const bool alternate = values_.status == 'R' || values_.status == 'r';
        const QImage status = Scaled(SensorArt::StatusIcon(alternate), g.statusScale);
        // The scaled status icon is centred in a 60 px wide column.
        p.drawImage(g.statusColumn + QPoint((60 - status.width()) / 2, 0), status);
        if (values_.gpsValid) {
            p.drawImage(g.gpsIcon, Scaled(SensorArt::GpsIcon(), g.statusScale));
        }
    }
}

void CInfoDlg::PaintStrip(QPainter& p) const {
    // The strip gets only the texts, with no background or icons, so the main window shows through
    // around them.
    PaintTexts(p, InfoPanelLayout(Layout::Large, QSize()));
}

QImage CInfoDlg::Render() const {
    if (layout_ == Layout::Large) {
        // Without a strip a 415 x 28 image is used; expandedTo keeps the image at least 1 x 1.
        const QSize size = strip_ != nullptr ? strip_->size() : QSize(415, 28);
        QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        // A transparent fill leaves only the texts opaque.
        image.fill(Qt::transparent);
        QPainter p(&image);
        PaintStrip(p);
        return image;
    }
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&image);
    PaintPanel(p, image.size());
    return image;
}

void CInfoDlg::paintEvent(QPaintEvent*) {
    if (layout_ == Layout::Large) {
        QPainter p(this);
        // In the large layout the panel itself carries no texts, because the strip draws them.
        p.drawImage(0, 0, SensorArt::PanelBackground(size()));
        return;
    }
    // Drawn into an image first, so the panel never flickers.
    const QImage image = Render();
    QPainter p(this);
    p.drawImage(0, 0, image);
}

void CInfoDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The queued repaint rebuilds the cached background at the new size.
    update();
}

} // namespace kestrel
