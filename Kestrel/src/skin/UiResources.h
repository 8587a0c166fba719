// The user-interface resources every window shares: the text row, the DPI
// scale, the seven fonts (9, 10, 12, 13, 15, 17 and 22 points, face "メイリオ"
// with the system's CJK face behind it), the start directory and the
// settings session over the settings file (in the start directory for a
// portable copy, else in the user's configuration folder). The main window creates one
// while it initialises and hands it to every window it makes; nothing here is
// process-wide.
#pragma once

#include <playcore/Settings.h>
#include <playcore/SettingsLocation.h>
#include <playcore/UiText.h>

#include <QFont>
#include <QString>
#include <array>
#include <filesystem>
#include <memory>

class QWidget;
class QScreen;

namespace kestrel {

// Pixel height of a font of `points` nominal points: trunc(points / scale)
// converted with the vertical DPI (scale = horizontal DPI / 96), rounded as
// MulDiv rounds. Dividing by the scale first keeps text at the same pixel
// size on screens of any scaling.
int FontPixelHeight(int points, double dpiX, double dpiY);

class UiResources {
public:
    static constexpr std::array<int, 7> kSizes{9, 10, 13, 17, 22, 12, 15};

    UiResources();

    // Measures the DPI of the window's screen (the primary screen when the
    // window has none yet), picks the text row from the user's locale, builds
    // the fonts, captures the current directory and finds the settings file
    // (a settings folder that cannot be used is reported once on stderr).
    // False (and nothing changed) when no screen exists.
    bool Init(QWidget* window);
    // The same with explicit DPI values (tests, and screens Qt cannot
    // measure); the settings file is the one in `startDir`.
    void InitWith(double dpiX, double dpiY, int language, const std::filesystem::path& startDir);
    void InitWith(double dpiX, double dpiY, int language, const std::filesystem::path& startDir,
                  const playcore::SettingsLocation& settingsLocation);

    QString Text(int id) const;
    const playcore::UiTexts& texts() const { return texts_; }

    // The font of the nominal size (one of kSizes; other sizes get the 10-point font).
    const QFont& Font(int points) const;
    double dpiScale() const { return dpiScale_; }
    const std::filesystem::path& startDirectory() const { return startDir_; }
    // Every read and write of the settings goes through this one session, so
    // a value the file refused (a link, a read-only file or folder) still
    // holds for the rest of the run. A collaborator the resources hold, not
    // part of their state: writable through a const reference.
    playcore::SettingsSession& settings() const { return *settings_; }

    // The face list: the table's face name first, then the CJK faces the
    // system provides.
    QStringList FontFamilies() const;

private:
    playcore::UiTexts texts_;
    double dpiScale_ = 1.0;
    std::array<QFont, 7> fonts_;
    std::filesystem::path startDir_;
    std::unique_ptr<playcore::SettingsSession> settings_;
};

} // namespace kestrel
