// The first-run product selection: two buttons "TR80A" and "TR80B" (the
// latter also for Escape and the close button); the button's command id is
// the dialog's result.
#pragma once

#include "shell/StartupPrompts.h"
#include "skin/CSkinDialog.h"

namespace kestrel {

class CModelSelectDlg : public CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kDialogFrame = 3;

    CModelSelectDlg(QWidget* parent, const UiResources& ui);

    CSkinButton* okButton() const { return ok_; }
    CSkinButton* cancelButton() const { return cancel_; }

    void reject() override { done(ProductTR80B); }

protected:
    void OnCommand(int commandId) override;

private:
    CSkinButton* ok_ = nullptr;
    CSkinButton* cancel_ = nullptr;
};

} // namespace kestrel
