// Qt's own texts in the program's language. The program's texts are
// Japanese whatever the locale (both rows of its text table are); the
// dialogs Qt draws itself - the folder and file pickers, the standard
// buttons, an edit's context menu - would otherwise speak English inside a
// Japanese window. Debian ships Qt's translations (qt6-translations-l10n).
#pragma once

class QCoreApplication;

namespace kestrel {

// Installs Qt's Japanese translations on `app` from Qt's translations folder;
// false when they are not installed (Qt's dialogs then stay in English).
bool LoadQtTranslations(QCoreApplication& app);

} // namespace kestrel
