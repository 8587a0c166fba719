/*
 * Builds the resource bundle each window shares. Init finds a screen and a language from the
 * locale, then calls the five-argument InitWith. That routine loads the text table, derives the
 * DPI scale, builds one font per entry of kSizes and opens a settings session. The four-argument
 * InitWith only builds a portable location in the start directory and calls the same routine.
 * Text, Font and the accessors just read what InitWith stored, and the constructor already runs
 * InitWith at 96 DPI, so a default object is usable before Init.
 */
#include "skin/UiResources.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kestrel {

// Worked example at 144 x 144 DPI for 10 points: scale 1.5, base trunc(10 / 1.5) = 6, then (6 *
// 144 + 36) / 72 = 900 / 72 = 12 pixels. At 96 DPI the same size gives (10 * 96 + 36) / 72 = 996 /
// 72 = 13.
int FontPixelHeight(int points, double dpiX, double dpiY) {
    const double scale = dpiX / 96.0;
    const auto base = static_cast<std::int64_t>(points / scale);
    const auto vertical = static_cast<std::int64_t>(std::lround(dpiY));
    // MulDiv(base, vertical, 72): the product divided with rounding to nearest.
    return static_cast<int>((base * vertical + 36) / 72);
}

// Defaults: 96 DPI on both axes, language 0, and "." as start directory and settings folder.
UiResources::UiResources() {
    InitWith(96.0, 96.0, 0, std::filesystem::path("."));
}

bool UiResources::Init(QWidget* window) {
    QScreen* screen = window != nullptr ? window->screen() : nullptr;
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // With no screen at all, this returns before any member is touched, so the 96-DPI defaults
    // stay in force.
    if (screen == nullptr) {
        return false;
    }
    const int language = playcore::UiLanguageForLocale(playcore::UserMessagesLocale());
    const std::filesystem::path start(QDir::currentPath().toStdString());
    const playcore::SettingsLocation location = playcore::LocateSettings(start);
    // An unusable settings folder is only reported; initialisation still goes on with that
    // location.
    if (!location.writable) {
        std::fprintf(stderr, "%s\n", playcore::SessionOnlyNotice(location).c_str());
    }
    InitWith(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY(), language, start,
             location);
    return true;
}

QStringList UiResources::FontFamilies() const {
    return {Text(113),
            QStringLiteral("Noto Sans CJK JP"),
            QStringLiteral("Noto Sans JP"),
            QStringLiteral("IPAGothic"),
            QStringLiteral("VL Gothic"),
            QStringLiteral("sans-serif")};
}

void UiResources::InitWith(double dpiX, double dpiY, int language,
                           const std::filesystem::path& startDir) {
    playcore::SettingsLocation here;
    here.folder = startDir;
    here.portable = true;
    InitWith(dpiX, dpiY, language, startDir, here);
}

void UiResources::InitWith(double dpiX, double dpiY, int language,
                           const std::filesystem::path& startDir,
                           const playcore::SettingsLocation& settingsLocation) {
    texts_ = playcore::UiTexts(language);
    dpiScale_ = dpiX / 96.0;
    const QStringList families = FontFamilies();
    for (size_t i = 0; i < kSizes.size(); ++i) {
        QFont font;
        font.setFamilies(families);
        // Very small DPI values can round to 0 pixels, and std::max keeps every font at least 1
        // pixel high.
        font.setPixelSize(std::max(1, FontPixelHeight(kSizes[i], dpiX, dpiY)));
        font.setWeight(QFont::Normal);
        font.setStyleStrategy(QFont::PreferDefault);
        fonts_[i] = font;
    }
    startDir_ = startDir;
    // Assigning a new unique_ptr destroys any session from an earlier InitWith, including the one
    // the constructor made.
    settings_ = std::make_unique<playcore::SettingsSession>(settingsLocation.folder,
                                                            settingsLocation.writable);
}

QString UiResources::Text(int id) const {
    return QString::fromUtf8(texts_(id));
}

// A linear search over kSizes. An unmatched size returns fonts_[1], which is the 10-point font
// because kSizes[1] is 10.
const QFont& UiResources::Font(int points) const {
    for (size_t i = 0; i < kSizes.size(); ++i) {
        if (kSizes[i] == points) {
            return fonts_[i];
        }
    }
    return fonts_[1];
}

} // namespace kestrel
