/*
 * Each prompt opens its real dialog modally and returns that dialog's result: the product
 * selection's exec code or the message box's answer.
 */
#include "shell/StartupPrompts.h"

#include "shell/CModelSelectDlg.h"
#include "skin/CMsgBox.h"

namespace kestrel {

int InteractivePrompts::SelectProduct(QWidget* parent, const UiResources& ui) {
    CModelSelectDlg dialog(parent, ui);
    return dialog.exec();
}

int InteractivePrompts::ShowMessage(QWidget* parent, const UiResources& ui, const QString& text,
                                    const QString& caption, int type) {
    return CMsgBox(parent, ui).Show(text, caption, type);
}

} // namespace kestrel
