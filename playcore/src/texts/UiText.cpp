/*
 * Looks up interface strings by id and picks the interface language from the POSIX locale
 * variables, giving an empty string for any id or language out of range.
 */
#include "playcore/UiText.h"

#include "UiTextTable.h"

#include <cstdlib>

namespace playcore {

const char* ui_text(int id, int language) {
    if (language < 0 || language >= kUiTextLanguages || id < 0 || id >= kUiTextSlots) {
        return "";
    }
    // Language 1 is a slot-for-slot copy of language 0.
    const char* text = id < kUiTextCount ? detail::kUiTexts[id] : nullptr;
    // The table is indexed by id alone; ids from kUiTextCount up to kUiTextSlots, and null
    // entries, give an empty string here and false from HasUiText.
    return text != nullptr ? text : "";
}

bool HasUiText(int id, int language) {
    return language >= 0 && language < kUiTextLanguages && id >= 0 && id < kUiTextCount &&
           detail::kUiTexts[id] != nullptr;
}

int UiLanguageForLocale(std::string_view locale) {
    // "en_US", optionally followed by ".codeset" and/or "@modifier".
    if (locale.substr(0, 5) != "en_US") {
        return 0;
    }
    // "en_US", "en_US.UTF-8" and "en_US@x" give 1, while "en_USA", "en_GB" and an empty string
    // give 0.
    return (locale.size() == 5 || locale[5] == '.' || locale[5] == '@') ? 1 : 0;
}

std::string UserMessagesLocale() {
    // Same precedence as the POSIX message locale; a variable that is set but empty is skipped,
    // and if none is set the result is empty.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && *v != '\0') {
            return v;
        }
    }
    return {};
}

} // namespace playcore
