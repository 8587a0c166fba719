// The upload conversion's mask dialog as the user meets it: the looping
// preview of a generated recording, regions drawn with the mouse (the edit
// rules as a table), the two removal buttons' enabling, the sound check box,
// OK and Cancel; the overlay's check boxes (the preview carries the overlay,
// the choice is remembered); screenshots for a person to look at.
#include "KestrelTestApp.h"

#include "TestSupport.h"
#include "skin/CSkinCheckButton.h"
#include "skin/CSkinTextButton.h"
#include "skin/UiResources.h"
#include "synth/Synth.h"
#include "tools/CConvertDlg.h"
#include "tools/CConvertMovieStatic.h"
#include "tools/ConvertPreview.h"

#include <playcore/Settings.h>

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kestrel;

namespace {

class ConvertDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kestreltest::App();
        dir_ = new testsupport::TempDir();
        source_ = (dir_->path() / "001_093000A_M.MP4").string();
        synth::RecordingOptions o;
        o.width = 256;
        o.height = 256;
        o.durationSec = 1.0;
        std::string error;
        ASSERT_TRUE(synth::WriteRecording(source_, o, &error)) << error;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    void Drag(CConvertDlg& dlg, QPoint from, QPoint to) {
        QWidget* w = dlg.preview();
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(w, (from + to) / 2);
        QTest::mouseMove(w, to);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
        QCoreApplication::processEvents(); // the posted region report
    }

    void SetUp() override { ui_.InitWith(96.0, 96.0, 0, dir_->path()); }

    UiResources ui_;
    static testsupport::TempDir* dir_;
    static std::string source_;
};

testsupport::TempDir* ConvertDialog::dir_ = nullptr;
std::string ConvertDialog::source_;

TEST_F(ConvertDialog, RegionEditingAndButtonStates) {
    CConvertDlg dlg(nullptr, ui_, source_);
    dlg.show();
    EXPECT_EQ(dlg.size(), QSize(1009, 600));
    EXPECT_EQ(dlg.preview()->geometry(), QRect(1, 20, 1000, 500));
    EXPECT_FALSE(dlg.removeLastButton()->isEnabled());
    EXPECT_FALSE(dlg.removeAllButton()->isEnabled());

    struct Step {
        const char* name;
        QPoint from;
        QPoint to;
        int command; // 0: a drag from `from` to `to`; else a button's command
        std::vector<player::MaskRect> regions;
    };
    const std::vector<Step> steps = {
        {"a click without moving adds nothing", {50, 50}, {50, 50}, 0, {}},
        {"down-right drag", {100, 100}, {200, 150}, 0, {{192, 192, 384, 288}}},
        {"up-left drag gives the ordered region",
         {600, 400},
         {500, 300},
         0,
         {{192, 192, 384, 288}, {960, 576, 1152, 768}}},
        {"remove last", {}, {}, CConvertDlg::kRemoveLastId, {{192, 192, 384, 288}}},
        {"a drag ending outside clamps to the edge",
         {900, 450},
         {1400, 900},
         0,
         {{192, 192, 384, 288}, {1728, 864, 1918, 958}}},
        {"remove all", {}, {}, CConvertDlg::kRemoveAllId, {}},
        {"remove last on nothing", {}, {}, CConvertDlg::kRemoveLastId, {}},
        {"zero width adds nothing", {300, 10}, {300, 400}, 0, {}},
    };
    for (const Step& s : steps) {
        if (s.command == 0) {
            Drag(dlg, s.from, s.to);
        } else {
            QTest::mouseClick(s.command == CConvertDlg::kRemoveLastId ? dlg.removeLastButton()
                                                                      : dlg.removeAllButton(),
                              Qt::LeftButton);
        }
        EXPECT_EQ(dlg.regions(), s.regions) << s.name;
        EXPECT_EQ(dlg.removeLastButton()->isEnabled(), !s.regions.empty()) << s.name;
        EXPECT_EQ(dlg.removeAllButton()->isEnabled(), !s.regions.empty()) << s.name;
    }
    dlg.reject();
}

TEST_F(ConvertDialog, OkHandsOverTheRegionsAndTheSoundChoiceCancelDoesNot) {
    for (const bool ok : {true, false}) {
        CConvertDlg dlg(nullptr, ui_, source_);
        int result = 0;
        QTimer::singleShot(0, &dlg, [&] {
            Drag(dlg, {10, 200}, {110, 300});
            QTest::mouseClick(dlg.removeSoundBox(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 10));
            EXPECT_TRUE(dlg.removeSoundBox()->held());
            QTest::mouseClick(ok ? dlg.okButton() : dlg.cancelButton(), Qt::LeftButton);
        });
        result = dlg.RunModal();
        EXPECT_EQ(result, ok ? 1 : 2);
        EXPECT_FALSE(dlg.previewJob().running());
        EXPECT_EQ(dlg.regions(), (std::vector<player::MaskRect>{{19, 384, 211, 576}}));
        EXPECT_TRUE(dlg.removeSound());
    }
}

TEST_F(ConvertDialog, PreviewLoopsTheMovieWithBandAndRedFramesScreenshotWithTwoRegions) {
    CConvertDlg dlg(nullptr, ui_, source_);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.preview()->picturesShown() > 5; }, 20000))
        << dlg.previewJob().failures() << " failed passes";
    const QImage before = dlg.preview()->picture();
    Drag(dlg, {100, 250}, {300, 400});
    Drag(dlg, {600, 200}, {850, 450});
    // 29 frames a second for one second: after 45 more pictures the movie
    // has looped and the regions are drawn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.preview()->picturesShown() > 50; }, 20000))
        << dlg.preview()->picturesShown() << " pictures, " << dlg.previewJob().failures()
        << " failed passes";
    const QImage shown = dlg.preview()->picture();
    ASSERT_EQ(shown.size(), QSize(1000, 500));
    // The top third is black.
    for (int x = 0; x < 1000; x += 50) {
        const QColor c = shown.pixelColor(x, 100);
        EXPECT_LT(c.red() + c.green() + c.blue(), 30) << x;
    }
    // The two-pixel frames are about one pixel at the preview's scale: next
    // to every point of an edge some pixel has turned towards red.
    auto redNear = [&](QPoint at) {
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const QColor a = before.pixelColor(at + QPoint(dx, dy));
                const QColor c = shown.pixelColor(at + QPoint(dx, dy));
                if (c.red() - a.red() + a.green() - c.green() + a.blue() - c.blue() > 80) {
                    return true;
                }
            }
        }
        return false;
    };
    for (const QPoint at : {QPoint(200, 250), QPoint(100, 330), QPoint(299, 330), QPoint(700, 200),
                            QPoint(849, 300), QPoint(700, 449)}) {
        EXPECT_TRUE(redNear(at)) << at.x() << "," << at.y();
    }
    EXPECT_FALSE(redNear(QPoint(450, 330))); // away from both regions
    EXPECT_FALSE(redNear(QPoint(200, 330)));
    const QImage screenshot = dlg.grab().toImage();
    kestreltest::SaveArtifact(screenshot, QStringLiteral("convert_dialog_two_regions"));
    dlg.reject();
    EXPECT_EQ(dlg.regions().size(), 2u);
}

TEST_F(ConvertDialog, OverlayBoxesPutTheOverlayIntoThePreviewAndAreRemembered) {
    CConvertDlg dlg(nullptr, ui_, source_);
    EXPECT_FALSE(dlg.overlayBox()->held());
    EXPECT_FALSE(dlg.overlayGBox()->isEnabled()); // only with the date and speed
    // Placed in the dialog's free space, clear of every other control.
    for (QWidget* w :
         {static_cast<QWidget*>(dlg.preview()), static_cast<QWidget*>(dlg.okButton()),
          static_cast<QWidget*>(dlg.cancelButton()), static_cast<QWidget*>(dlg.removeLastButton()),
          static_cast<QWidget*>(dlg.removeAllButton()),
          static_cast<QWidget*>(dlg.removeSoundBox())}) {
        EXPECT_FALSE(dlg.overlayBox()->geometry().intersects(w->geometry()));
        EXPECT_FALSE(dlg.overlayGBox()->geometry().intersects(w->geometry()));
    }
    dlg.show();
    auto picturesAfter = [&](int more) {
        const int from = dlg.preview()->picturesShown();
        return QTest::qWaitFor([&] { return dlg.preview()->picturesShown() > from + more; }, 20000);
    };
    ASSERT_TRUE(picturesAfter(3)) << dlg.previewJob().failures() << " failed passes";
    // The overlay's box at the preview's scale (1000 / 1920): its padding
    // left of the first character, and the first line's glyphs.
    const QPoint padding(10, 449);
    const QRect firstLine(14, 451, 230, 16);
    auto inkIn = [](const QImage& image, const QRect& r) {
        int brightest = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                brightest = std::max(brightest, qGray(image.pixel(x, y)));
            }
        }
        return brightest;
    };
    const QColor without = dlg.preview()->picture().pixelColor(padding);

    QTest::mouseClick(dlg.overlayBox(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 10));
    EXPECT_TRUE(dlg.overlayBox()->held());
    EXPECT_TRUE(dlg.overlayGBox()->isEnabled());
    ASSERT_TRUE(picturesAfter(5));
    const QImage shown = dlg.preview()->picture();
    const QColor box = shown.pixelColor(padding);
    EXPECT_NEAR(box.red(), 24, 12);
    EXPECT_NEAR(box.green(), 28, 12);
    EXPECT_NEAR(box.blue(), 38, 12);
    EXPECT_NE(without, box);
    EXPECT_GT(inkIn(shown, firstLine), 160); // the white date
    kestreltest::SaveArtifact(dlg.grab().toImage(), QStringLiteral("convert_dialog_overlay"));

    QTest::mouseClick(dlg.overlayGBox(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 10));
    EXPECT_TRUE(dlg.overlayGBox()->held());
    EXPECT_TRUE(dlg.overlay().timeSpeed && dlg.overlay().g);
    ASSERT_NE(dlg.overlayAtlas(), nullptr);
    EXPECT_TRUE(dlg.overlayAtlas()->valid());
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    EXPECT_EQ(playcore::ReadSetting(dir_->path(), "CONVERT", "OVERLAY"), "2");

    // The next dialog starts as this one was left; switching the date off
    // takes the G values with it.
    CConvertDlg again(nullptr, ui_, source_);
    EXPECT_TRUE(again.overlayBox()->held());
    EXPECT_TRUE(again.overlayGBox()->held());
    QTest::mouseClick(again.overlayBox(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 10));
    EXPECT_FALSE(again.overlay().timeSpeed || again.overlay().g);
    EXPECT_FALSE(again.overlayGBox()->isEnabled());
    again.reject();
    EXPECT_EQ(playcore::ReadSetting(dir_->path(), "CONVERT", "OVERLAY"), "2"); // cancelled
}

} // namespace
