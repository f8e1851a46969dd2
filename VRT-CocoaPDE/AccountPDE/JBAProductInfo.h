// The products of the job-accounting panel: the name the PPD's accounting attribute gives, the
// panel type (which selects the layout and the password limits) and the layout's name.
#pragma once

#include <cstdint>

namespace account {

struct JBAProductInfo {
    const char* productName;
    std::int32_t panelType;
    const char* nibName;
};

const JBAProductInfo* getJBAProductInfoPtr();
int getJBAProductInfoCont();

}  // namespace account
