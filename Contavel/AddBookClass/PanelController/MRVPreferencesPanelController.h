// The environmental settings panel: how a new record number is allocated
// ("AllocateNumberFromLargest") and when the toolbar search starts
// ("ToolbarSendsWholeSearchString"). OK stores both and posts
// "PreferencesDidChangeNotification" once; Cancel changes nothing.
#pragma once

#include "platform/ui/controls/Matrix.h"
#include "platform/ui/window/ModalResponse.h"
#include "platform/ui/window/WindowController.h"

inline constexpr char kPreferencesDidChangeNotification[] = "PreferencesDidChangeNotification";
inline constexpr char kAllocateNumberFromLargestKey[] = "AllocateNumberFromLargest";
inline constexpr char kToolbarSendsWholeSearchStringKey[] = "ToolbarSendsWholeSearchString";

class MRVPreferencesPanelController final : public platform::ui::WindowController {
public:
    // The shared panel of the process.
    static MRVPreferencesPanelController& preferencesPanel();
    MRVPreferencesPanelController();

    platform::ui::ModalResponse runModal();

    void btnOK();
    void btnCancel();
    void btnHelp();

    platform::ui::Matrix* numberMatrix() const { return numberMatrix_; }
    platform::ui::Matrix* searchMatrix() const { return searchMatrix_; }

protected:
    void windowDidLoad() override;

private:
    platform::ui::Matrix* numberMatrix_ = nullptr;
    platform::ui::Matrix* searchMatrix_ = nullptr;
};
