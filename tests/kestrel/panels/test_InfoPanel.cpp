// The information panel as drawn: values, placeholders, date, speed and its
// unit, the icons, the three layouts (the third a strip on its parent), and
// the toggles that post UM_INFO_TOGGLE. Pictures of each layout go to
// BRIVONA_BUILD_DIR/artifacts/kestrel.
#include "KestrelTestApp.h"

#include "panels/CInfoDlg.h"
#include "panels/CInfoStrip.h"
#include "panels/CInfoToggle.h"
#include "panels/InfoPanelLayout.h"
#include "shell/AppMessage.h"
#include "skin/SensorArt.h"
#include "skin/UiResources.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace kestrel;

namespace {

class MessageSink : public QObject {
public:
    std::vector<std::tuple<int, qint64, qint64>> messages;
    bool event(QEvent* e) override {
        if (const AppMessage* m = AsAppMessage(e)) {
            messages.emplace_back(m->id(), m->wParam(), m->lParam());
            return true;
        }
        return QObject::event(e);
    }
};

playcore::CalendarTime Start(int year) {
    playcore::CalendarTime t;
    t.year = static_cast<uint16_t>(year);
    t.month = 3;
    t.day = 4;
    t.hour = 5;
    t.minute = 6;
    t.second = 7;
    return t;
}

// Whether any pixel of `r` has colour `c` (channels within `tolerance`).
bool Holds(const QImage& image, QRect r, QColor c, int tolerance = 0) {
    r = r.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) <= tolerance &&
                std::abs(p.green() - c.green()) <= tolerance &&
                std::abs(p.blue() - c.blue()) <= tolerance) {
                return true;
            }
        }
    }
    return false;
}

class InfoPanel : public ::testing::Test {
protected:
    void SetUp() override {
        kestreltest::App();
        ui_.InitWith(96.0, 96.0, 0, ".");
        window_ = std::make_unique<QWidget>();
        window_->resize(1120, 700);
        panel_ = new CInfoDlg(window_.get(), ui_, &sink_, window_.get());
        panel_->setGeometry(7, 447, 592, 120);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void Feed(std::array<double, 3> g, int status, bool gps, double speed, int frame) {
        CInfoDlg::Values v;
        v.g = g;
        v.status = status;
        v.gpsValid = gps;
        v.speed = speed;
        panel_->SetValues(v);
        panel_->SetFrame(frame);
    }
    QImage Shown() { return panel_->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    UiResources ui_;
    MessageSink sink_;
    std::unique_ptr<QWidget> window_;
    CInfoDlg* panel_ = nullptr;
};

} // namespace

TEST_F(InfoPanel, ValuesDateSpeedAndIconsBesideTheVideo) {
    panel_->SetStartTime(Start(2052), true);
    panel_->SetFramePeriod(1000.0f / 29.1f);
    panel_->SetIconCode(5);
    panel_->SetSpeedCode(2);
    Feed({-4.999, 0.129, -0.005}, 'R', true, 1234.0, 291); // 10 s in
    EXPECT_EQ(panel_->AccelText(0), QStringLiteral("-4.99G"));
    EXPECT_EQ(panel_->AccelText(1), QStringLiteral("0.12G"));
    EXPECT_EQ(panel_->AccelText(2), QStringLiteral("0.00G"));
    EXPECT_EQ(panel_->DateText(), QStringLiteral("2017/03/04 05:06:17"));
    EXPECT_EQ(panel_->SpeedText(), QStringLiteral("999 "));
    EXPECT_EQ(panel_->caption().toStdString(), "再生速度x2.0");
    const QImage shown = Shown();
    kestreltest::SaveArtifact(shown, QStringLiteral("info_panel_layout0"));
    // The window shows what the panel renders (the toggles apart).
    const QImage rendered = panel_->Render().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.copy(0, 0, 592, 65), rendered.copy(0, 0, 592, 65));
    EXPECT_EQ(shown.copy(0, 80, 592, 40), rendered.copy(0, 80, 592, 40));

    const InfoPanelGeometry g = InfoPanelLayout(Layout::Small, panel_->size());
    // Each value in its column's colour, right-aligned in its rectangle.
    const QColor colours[3] = {QColor(0, 255, 0), QColor(255, 0, 0), QColor(128, 128, 255)};
    for (int k = 0; k < 3; ++k) {
        const QRect v = g.values[static_cast<size_t>(k)];
        EXPECT_TRUE(Holds(shown, v.adjusted(v.width() / 2, 0, 0, 0), colours[k])) << k;
        EXPECT_TRUE(Holds(shown, g.labels[static_cast<size_t>(k)], colours[k])) << k;
    }
    // Text inside the date and speed rectangles, the unit under the number.
    EXPECT_TRUE(Holds(shown, g.date, Qt::white));
    EXPECT_TRUE(Holds(shown, g.speed.adjusted(0, 0, -g.speedNarrow, 0), Qt::white));
    EXPECT_TRUE(Holds(shown, g.caption, Qt::white));
    // The resolution icon of code 5, the alternate status icon, GPS.
    EXPECT_TRUE(Holds(shown, QRect(g.resolutionIcon, QSize(40, 18)), QColor(30, 70, 140)));
    EXPECT_TRUE(Holds(shown, QRect(g.statusColumn, QSize(60, 18)), QColor(170, 30, 30)));
    EXPECT_TRUE(Holds(shown, QRect(g.gpsIcon, QSize(36, 18)), QColor(20, 110, 60)));
}

TEST_F(InfoPanel, PlaceholdersWithoutValues) {
    panel_->SetStartTime(Start(2024), true);
    panel_->SetIconCode(3);
    Feed({-5.0, -6.0, 0.0}, 'M', false, 42.0, 10);
    EXPECT_EQ(panel_->AccelText(0), QStringLiteral("-0.00G"));
    EXPECT_EQ(panel_->AccelText(1), QStringLiteral("-0.00G"));
    EXPECT_EQ(panel_->AccelText(2), QStringLiteral("0.00G"));
    EXPECT_EQ(panel_->SpeedText(), QString()); // GPS invalid: placeholder and unit
    const QImage shown = Shown();
    kestreltest::SaveArtifact(shown, QStringLiteral("info_panel_placeholders"));
    const InfoPanelGeometry g = InfoPanelLayout(Layout::Small, panel_->size());
    const QColor frame(76, 82, 96);
    EXPECT_TRUE(Holds(shown, g.values[0], frame, 8));
    EXPECT_TRUE(Holds(shown, g.values[1], frame, 8));
    EXPECT_FALSE(Holds(shown, g.values[2], frame, 8));
    EXPECT_TRUE(Holds(shown, g.speed.adjusted(0, 0, -g.speedNarrow, 0), frame, 8));
    EXPECT_TRUE(
        Holds(shown, g.speed.adjusted(g.speed.width() - g.speedNarrow, 0, 0, 0), Qt::white));
    EXPECT_FALSE(Holds(shown, QRect(g.gpsIcon, QSize(36, 18)), QColor(20, 110, 60)));
    EXPECT_FALSE(Holds(shown, QRect(g.statusColumn, QSize(60, 18)), QColor(170, 30, 30)));

    // Clear: every value gone, the date's placeholder (no frame), no icon.
    panel_->Clear();
    EXPECT_EQ(panel_->frame(), -1);
    EXPECT_EQ(panel_->DateText(), QStringLiteral("0000/00/00 00:00:00"));
    EXPECT_EQ(panel_->values().status, 'M');
    const QImage cleared = Shown();
    EXPECT_TRUE(Holds(cleared, g.date, frame, 8));
    EXPECT_FALSE(Holds(cleared, QRect(g.resolutionIcon, QSize(40, 18)), QColor(30, 70, 140)));
    // Speed 0 with GPS is a number, not the placeholder.
    Feed({0, 0, 0}, 'M', true, 0.0, 0);
    EXPECT_EQ(panel_->SpeedText(), QStringLiteral("0 "));
}

TEST_F(InfoPanel, LargeLayoutAndTheStatusStrip) {
    panel_->SetStartTime(Start(2024), true);
    panel_->SetFramePeriod(1000.0f / 29.1f);
    panel_->SetIconCode(5);
    panel_->SetSpeedCode(1);
    panel_->setGeometry(7, 527, 866, 123);
    panel_->SetLayout(Layout::Medium);
    Feed({0.31, -0.42, 1.05}, 'M', true, 57.4, 29);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(panel_->toggleButton(i)->isVisible());
    }
    const QImage large = Shown();
    kestreltest::SaveArtifact(large, QStringLiteral("info_panel_layout1"));
    const InfoPanelGeometry g = InfoPanelLayout(Layout::Medium, panel_->size());
    EXPECT_TRUE(Holds(large, g.values[2].adjusted(g.values[2].width() / 2, 0, 0, 0),
                      QColor(128, 128, 255)));
    // The status and GPS icons at 1.3 times their size.
    EXPECT_TRUE(Holds(large, QRect(g.gpsIcon + QPoint(40, 0), QSize(6, 23)), QColor(20, 110, 60)));

    // Layout 2: the panel hides, the strip draws on its parent.
    panel_->hide();
    panel_->SetLayout(Layout::Large);
    ASSERT_NE(panel_->strip(), nullptr);
    EXPECT_TRUE(panel_->strip()->isVisible());
    EXPECT_EQ(panel_->strip()->geometry(), StatusStripRect(window_->size()));
    panel_->SetFrame(58);
    const QImage window = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    kestreltest::SaveArtifact(window.copy(QRect(500, 640, 620, 60)),
                              QStringLiteral("info_panel_layout2_strip"));
    const QRect strip = StatusStripRect(window_->size());
    EXPECT_TRUE(Holds(window, strip.adjusted(130, 0, -60, 0), Qt::white)); // the date
    EXPECT_FALSE(Holds(window, QRect(0, strip.top(), strip.left(), 26), Qt::white));
    // Full screen hides the strip; layout 0 brings the toggles back.
    panel_->SetLayout(Layout::Large, true);
    EXPECT_FALSE(panel_->strip()->isVisible());
    panel_->show();
    panel_->SetLayout(Layout::Small);
    EXPECT_FALSE(panel_->strip()->isVisible());
    EXPECT_TRUE(panel_->toggleButton(0)->isVisible());
}

TEST_F(InfoPanel, TogglesPostTheCurveState) {
    // The toggles show the curves, which start shown; each press posts the
    // curve's new state, two presses restore it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(panel_->toggle(i));
    }
    QTest::mouseClick(panel_->toggleButton(1), Qt::LeftButton);
    QTest::mouseClick(panel_->toggleButton(1), Qt::LeftButton);
    QTest::mouseClick(panel_->toggleButton(2), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(&sink_);
    using M = std::tuple<int, qint64, qint64>;
    EXPECT_EQ(
        sink_.messages,
        (std::vector<M>{{UM_INFO_TOGGLE, 1, 0}, {UM_INFO_TOGGLE, 1, 1}, {UM_INFO_TOGGLE, 2, 0}}));
    EXPECT_TRUE(panel_->toggle(1));
    EXPECT_FALSE(panel_->toggle(2));
    EXPECT_EQ(panel_->toggleButton(2)->geometry(), ToggleRect(2));
}
