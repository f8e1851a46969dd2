// The fax panel's content view: four PPD pop-ups with their labels, the cover settings box,
// the sender-name field and the address-book and defaults buttons, found by tag.
#pragma once

#include <QGroupBox>
#include <QPointer>
#include <optional>
#include <utility>

#include "VRT-CocoaPDE/common/BasicPdeView.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

// View tag and the PPD keyword its control shows (none: the control is only translated).
struct FaxControlTag {
    int tag;
    const char* keyword;
};
// Read in order up to the tag 0.
extern const FaxControlTag directFaxPPDDict[];

class DirectFaxPdeView : public BasicPdeView {
public:
    explicit DirectFaxPdeView(QWidget* parent = nullptr) : BasicPdeView(parent) {}

    // Translates every tagged control, binding the PPD ones, then the cover settings box.
    void initializeControls();

    QPointer<QGroupBox> coverSettingGroup;
};

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
