// What the number kinds (radio buttons, check boxes, pop-up lists, steppers) share: one signed
// 32-bit value in 4-byte blocks, the IniData's default and initial value, written to the print
// settings and the per-printer store as decimal text, and read back from the print settings as
// a preset; and what the two-state kinds (radio buttons, check boxes) share: constraint tables
// applied by state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/BaseControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/IniDataRecords.h"

namespace trav::TRAV_BUILD {

// The value of a 4-byte block; 0 without one.
std::int32_t BlockNumber(const std::uint8_t* block);
void SetBlockNumber(std::uint8_t* block, std::int32_t value);

// The print settings' value under the ticket key into the control data block; false without a
// panel, its settings, a ticket key, the block, or a value there.
bool NumberFromTicket(BaseControlTRAVWatermark& control);

// The window's control's value (a button state, a stepper value) into the UI block, which is
// answered, also when it could not be read.
std::uint8_t* ReadIntoUIBlock(BaseControlTRAVWatermark& control, std::optional<int> value);

// The control has the table (a non-empty one).
bool HasDisableTable(const BaseControlTRAVWatermark& control);
bool HasHideTable(const BaseControlTRAVWatermark& control);
bool HasUpdateTable(const BaseControlTRAVWatermark& control);

// The localised text of a title or item key: the control's string table (empty: the default
// one); kNoTranslation for a missing key.
std::string LocalizedControlText(const platform::BundleInfo& bundle, const char* key,
                                 const std::string& table);

class NumberControlTRAVWatermark : public BaseControlTRAVWatermark {
public:
    // The UI block into the control data block, when both and the window's control exist.
    void SetValueFromUIToControl() override;
    std::uint8_t* GetValueFromControl() override { return GetControlBlkPtr(); }
    const void* GetDefaultDataBlk() const override;
    std::size_t GetDefaultDataSize() const override { return kNumberBlockSize; }
    const void* GetIniDataBlk() const override;
    std::size_t GetIniDataSize() const override { return kNumberBlockSize; }
    // The control data block in decimal; NO without the block.
    bool ConvertToTickectData(TextBuffer text) override;
    bool ConvertToPreferenceString(TextBuffer text) override;
    // The block zero-filled, then the text's value as atoi reads it (0 for "abc"); NO without
    // a text or the block.
    bool ConvertFromPreferenceString(const char* text) override;

protected:
    // What every kind's initialiser does: binds the control, keeps the records and, when one is
    // given, a copy of the preference user.
    void CreateNumberControl(QWidget* control, const ConstrainArray* constrain,
                             const AccessInfo* info, std::optional<std::string> user);
    // The kind's IniData head; none without IniData.
    virtual const NumberIniDataHead* NumberIniHead() const = 0;
};

class TwoStateControlTRAVWatermark : public NumberControlTRAVWatermark {
public:
    // The base operation, the title (NO when that fails), then the blocks.
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // The title only.
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // The title key's text; YES without IniData, NO without a bundle, a key or a button.
    bool InitializeTitle(const platform::BundleInfo* bundle);
    std::uint8_t* GetValueFromUI() override;
    // From the state in the UI block (the state before the change) to the window's, and
    // nothing without a change or a UI block: the update list at 0 gets Update; with a second
    // table the list at the new state is hidden and the one at the old state shown; with a
    // first table the list at the new state disabled and the one at the old state enabled.
    int DoControlUpdateConstrain() override;
    int DoControlHideConstrain() override;
    int DoControlConstrain() override;

protected:
    std::int32_t NewState() const;
    std::int32_t OldState();
    virtual const char* TitleKey() const = 0;
    // The string table of the title; empty: the bundle's default one.
    virtual std::string TitleTable() const = 0;
};

}  // namespace trav::TRAV_BUILD
