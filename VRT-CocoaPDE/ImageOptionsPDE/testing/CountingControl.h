// A window control for the tests of the OK button: it accepts or refuses its entry as told and
// counts the copies of its entry into its data.
#pragma once

#include <cstdint>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

namespace trav::imageoptions {

class CountingControl : public BaseControlTRAVWatermark {
public:
    CountingControl(QWidget* widget, bool accepts) : accepts_(accepts) { CreateControl(widget); }

    bool InvalidateData() override { return accepts_; }
    std::uint8_t* GetValueFromUI() override { return &entry_; }
    void SetValueFromUIToControl() override { ++copies; }

    int copies = 0;

private:
    bool accepts_;
    std::uint8_t entry_ = 0;
};

}  // namespace trav::imageoptions
