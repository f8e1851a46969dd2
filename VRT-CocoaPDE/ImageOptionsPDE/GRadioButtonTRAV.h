// The basic and advanced settings radio buttons of the image-options panel.
#pragma once

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

namespace trav::TRAV_BUILD {

class GRadioButtonTRAV : public RadioButtonTRAVWatermark {
public:
    // A click on the button already selected applies nothing.
    bool UIEventHandler() override;
    // Unchecked, the button disables the controls of its first disable list.
    void InitializeConstrains();
    bool IsChecked() const;
};

}  // namespace trav::TRAV_BUILD
