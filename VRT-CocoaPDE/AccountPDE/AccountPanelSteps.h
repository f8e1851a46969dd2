// What the plug-in's two panels, job accounting and print type, do alike: their layout loaded
// once with the panel as owner, their widgets found by tag, the host's PPD and state taken over,
// the store of the per-printer values the system has, the title's string table and the summary.
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "platform/ui/window/NibLoading.h"

struct ppd_file_s;

namespace trav::TRAV_BUILD {

// The window of the named layout, loaded into the panel with `owner` taking its outlets; none
// when it cannot be loaded. Logs "<logName> : <caller> - <number of top-level objects>".
QWidget* LoadPanelLayout(BasePrintPanelTRAVWatermark& panel, platform::ui::NibOwner& owner,
                         const char* nibName, const char* logName, const char* caller);
// The widget of the tag in the view; none without the view.
QWidget* FindTagged(QWidget* view, int tag);

// The host's PPD; none without a host.
ppd_file_s* HostPPD(const BasePrintPanelTRAVWatermark& panel);
// The framework's panel creation, after which the panel keeps the host it had.
void CreateFrameworkPanel(BasePrintPanelTRAVWatermark& panel, QWidget* window);
// The host's print settings, PPD, callback and session become the panel's; nothing without one.
void TakeHostsState(BasePrintPanelTRAVWatermark& panel);

// True up to system version 0x106F, whose per-printer values live in the system preferences;
// later systems keep them in the print settings.
bool SystemPreferencesInUse();
// The framework's reading and storing of the controls' values, in the store of the system.
int ReadFrameworkValues(BasePrintPanelTRAVWatermark& panel);
int StoreFrameworkValues(BasePrintPanelTRAVWatermark& panel);

// "Localizable" followed by the PPD's "ZRLocalizableFileIndex"; none without that attribute.
std::optional<std::string> LocalizableTableOf(ppd_file_s* ppd);
// The key's text in the table of the plug-in bundle; "no translation" without the bundle.
std::string LocalizedPanelName(const char* key, const std::string& table);

// The controls' summary entries and their display order.
platform::PlistValue::Dictionary PanelSummary(BasePrintPanelTRAVWatermark& panel);
// The help button's page opened; false for the print dialog. True (the dialog's own help)
// without the button.
bool ShowPanelHelp(BaseControlTRAVWatermark* helpButton);

}  // namespace trav::TRAV_BUILD
