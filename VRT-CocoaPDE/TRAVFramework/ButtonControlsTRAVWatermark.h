// Push buttons, whose actions the plug-ins' subclasses implement, and titled group boxes, which
// take no part in values or constraints.
#pragma once

#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/BaseControlTRAVWatermark.h"

namespace trav::TRAV_BUILD {

class BaseButtonTRAVWatermark : public BaseControlTRAVWatermark {
public:
    void CreateControl_withTitle(QWidget* button, std::optional<std::string> titleKey);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // NO without a key or a bundle to find its text in.
    bool InitializeTitle(const platform::BundleInfo* bundle);

protected:
    std::optional<std::string> controlTitleStrRef;
};

class GroupBoxControlTRAVWatermark {
public:
    void CreateControl_withTitle(QWidget* box, std::optional<std::string> titleKey);
    // The key's text in the bundle's default table; NO without a key or a bundle.
    bool InitializeTitle(const platform::BundleInfo* bundle);
    QWidget* GetControlPtr() const { return ControlPtr; }

private:
    QPointer<QWidget> ControlPtr;
    std::optional<std::string> controlTitleStrRef;
};

}  // namespace trav::TRAV_BUILD
