// The dialog in which the user ticks the recordings the delete or the join
// command acts on (470 x 500, centred on the main window's monitor). It shows
// a copy of the recordings with their file sizes, keeps the running totals,
// and leaves every rule to FileSelection. Ticking never changes the recording
// list; the caller reads chosen(), the join mode and the upload-conversion
// option after a modal run that ended with OK (1).
#pragma once

#include "skin/CSkinDialog.h"
#include "tools/FileSelection.h"

#include <playcore/RecordingDescriptor.h>

#include <QBasicTimer>

#include <map>

class QLabel;

namespace kestrel {

class CSkinCheckButton;
class CSkinListCtrl;
class CSkinTextButton;
class StartupPrompts;

class CFileSelectDlg : public CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kListId = 1003;
    static constexpr int kShowAllId = 1004;
    static constexpr int kSelectAllId = 1005;
    static constexpr int kJoinMainId = 1006;
    static constexpr int kJoinRearId = 1007;
    static constexpr int kConvertId = 1008;
    static constexpr int kOkId = 1;
    static constexpr int kCloseId = 2;
    static constexpr int kRefusalTimer = 300; // 500 ms, one shot

    // `mode` is FileSelection::kDelete or kJoin. `conversionAvailable`: the
    // upload conversion can run (its check button is disabled otherwise).
    // Messages go through `prompts`, as every message of the main window.
    CFileSelectDlg(QWidget* mainWindow, const UiResources& ui, StartupPrompts& prompts, int mode,
                   bool conversionAvailable = true);

    // The recording list's displayed list (cut to 1500 with text 105).
    void SetDisplayedList(const playcore::RecordingList& list);
    // The whole collection, for "show all files" (delete mode; already cut).
    void SetCollection(const playcore::RecordingList& list) { collection_ = list; }
    // Rebuilds the rows from the collection (`showAll`) or the displayed list.
    void FillRows(bool showAll);

    // Modal run, centred over the main window: 1 OK, 2 Cancel.
    int RunModal();

    const playcore::RecordingList& chosen() const { return chosen_; }
    int joinMode() const { return selection_.joinMode(); }
    bool uploadConversion() const { return uploadConversion_; }

    // For tests and the owner.
    FileSelection& selection() { return selection_; }
    CSkinListCtrl* list() const { return list_; }
    CSkinCheckButton* checkButton(int id) const;
    bool IsChecked(const CSkinCheckButton* button) const;
    CSkinTextButton* okButton() const { return ok_; }
    QLabel* mainTotal() const { return total1009_; }
    QLabel* rearTotal() const { return total1014_; }
    // A click on a row, as the list reports it.
    void ClickRow(int row);

protected:
    void OnCommand(int commandId) override;
    bool event(QEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void Layout();
    void ShowRows();
    void RefreshTicksAndTotals();
    void Refused();
    void JoinButtonsChanged();
    void ConvertChanged();
    void Ok();
    void SetChecked(CSkinCheckButton* button, bool on);

    const UiResources& ui_;
    StartupPrompts& prompts_;
    QWidget* mainWindow_;
    FileSelection selection_;
    playcore::RecordingList displayed_;
    playcore::RecordingList collection_;
    playcore::RecordingList chosen_;
    CSkinListCtrl* list_ = nullptr;
    CSkinCheckButton* showAll_ = nullptr;
    CSkinCheckButton* selectAll_ = nullptr;
    CSkinCheckButton* joinMain_ = nullptr;
    CSkinCheckButton* joinRear_ = nullptr;
    CSkinCheckButton* convert_ = nullptr;
    CSkinTextButton* ok_ = nullptr;
    QLabel* total1009_ = nullptr;
    QLabel* total1014_ = nullptr;
    QBasicTimer refusalTimer_;
    bool uploadConversion_ = false;
    bool conversionAvailable_ = true;
    std::map<int, bool> checked_; // check button id -> on
};

} // namespace kestrel
