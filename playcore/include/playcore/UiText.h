// The table of user-visible texts, addressed by a small integer id. The table
// has two language rows of 260 slots; ids 0..228 are filled and both rows hold
// the same Japanese texts (UTF-8). The row is chosen once from the user's
// locale and handed to whoever shows texts; nothing here is process-wide.
#pragma once

#include <string>
#include <string_view>

namespace playcore {

inline constexpr int kUiTextCount = 229; // ids 0..228 hold a text
inline constexpr int kUiTextSlots = 260; // slots per language row
inline constexpr int kUiTextLanguages = 2;

// The question before a recording that cannot go to the trash is deleted
// for good; "%s" stands for the file's name.
inline constexpr int kUiTextPermanentDelete = 212;

// The file manager's context menu: export the GPS track of a recording or
// folder, open the folder holding a recording; the export's notices ("%s":
// the system's reason).
inline constexpr int kUiTextExportTrack = 223;
inline constexpr int kUiTextOpenFileLocation = 224;
inline constexpr int kUiTextNoGpsFix = 225;
inline constexpr int kUiTextTrackWriteFailed = 226;
// The conversion dialog's overlay switches: date, time and speed; the three
// G values as well.
inline constexpr int kUiTextOverlayTimeSpeed = 227;
inline constexpr int kUiTextOverlayG = 228;

// The text in slot language * 260 + id; "" for an empty slot (229..259) and
// for an id or language outside the table. Never null.
const char* ui_text(int id, int language = 0);

// Whether the slot holds a text.
bool HasUiText(int id, int language = 0);

// The language row for a user locale name such as "en_US.UTF-8": 1 for
// English (United States), else 0.
int UiLanguageForLocale(std::string_view locale);

// The user's locale for messages as the C library resolves it: the first
// non-empty of LC_ALL, LC_MESSAGES and LANG, or "" when none is set.
std::string UserMessagesLocale();

// The text row of the given language, for code that keeps the choice.
class UiTexts {
public:
    explicit UiTexts(int language = 0) : language_(language) {}
    // The language from the environment's locale.
    static UiTexts FromEnvironment() { return UiTexts(UiLanguageForLocale(UserMessagesLocale())); }

    const char* operator()(int id) const { return ui_text(id, language_); }
    int language() const { return language_; }

private:
    int language_;
};

} // namespace playcore
