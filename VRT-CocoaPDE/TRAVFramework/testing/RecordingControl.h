// Doubles of the framework's tests: a number control and a child window that write every call
// they get into a shared journal ("<name> <call>"), and answer as they are told.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/TRAVFramework/PopupWinInPanelTRAVWatermark.h"

namespace trav::TRAV_BUILD::testing {

using Journal = std::vector<std::string>;

// A number kind's IniData head: a field the framework does not read, the default, the initial.
struct NumberIniData {
    std::int32_t reserved;
    std::int32_t defaultValue;
    std::int32_t initialValue;
};

class RecordingControl : public BaseControlTRAVWatermark {
public:
    RecordingControl(QWidget* widget, std::string name, Journal* journal,
                     NumberIniData ini = {0, 0, 0});

    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    int Open() override;
    bool SetControlValueToUI() override;
    bool SimulationUIEventHandler() override;
    bool GetValueToPreset() override;
    bool SetValueToPreference() override;
    bool GetValueFromPreference() override;
    std::uint8_t* GetValueFromUI() override;
    int Update() override;
    // With recordStates, each counted enable, disable, show and hide is journalled too.
    void Enable() override;
    void Disable() override;
    void Show() override;
    void Hide() override;
    // The value index of the table-driven operations is the committed value.
    int GetCurrentControlArrayNumber() override { return value(); }
    const void* GetDefaultDataBlk() const override { return &ini_.defaultValue; }
    std::size_t GetDefaultDataSize() const override { return sizeof ini_.defaultValue; }
    const void* GetIniDataBlk() const override { return &ini_.initialValue; }
    std::size_t GetIniDataSize() const override { return sizeof ini_.initialValue; }

    std::int32_t value() const;
    void setValue(std::int32_t value);
    std::int32_t uiValue();

    bool presetAnswer = true;
    bool storeAnswer = true;
    bool recordStates = false;

private:
    void record(const std::string& call) const;

    std::string name_;
    Journal* journal_;
    NumberIniData ini_;
};

class RecordingWindow : public PopupWinInPanelTRAVWatermark {
public:
    RecordingWindow(std::string name, Journal* journal, int openAnswer = 0, int storeAnswer = 0);
    int Open() override;
    int SetValueToPreference() override;
    int SetCurrentValueToUI() override;

private:
    std::string name_;
    Journal* journal_;
    int openAnswer_;
    int storeAnswer_;
};

}  // namespace trav::TRAV_BUILD::testing
