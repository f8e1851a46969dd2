// The edit window's font pop-up: the fonts the PPD lists, as the printer font table shows them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/WatermarkPDE/WatermarkControls.h"

namespace trav::watermark {

class WMFontListCtrlTRAV final : public WMListCtrlTRAV {
public:
    void CreateControl_theIniDataBlock_theConstrainArray_theAccessInfo_theSummaryRef_usernamein(
        QWidget* popup, const ListCtrlIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::string summaryKey, std::optional<std::string> user);
    bool InitializeMenu_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // The PPD font name decoded from the PPD's encoding.
    void addStringToFontList_encoding(const char* name, ppd_file_s* ppd);
    const std::vector<std::string>& getFontListArray() const { return FontNameArrayRef; }
    // 2 for a Japanese font, 1 for a single-byte one, 0 when no table row has the title.
    std::int32_t getFontType() const;

protected:
    const NumberIniDataHead* NumberIniHead() const override { return &head_; }

private:
    std::vector<std::string> FontNameArray;
    std::vector<std::string> FontNameArrayRef;
    NumberIniDataHead head_{0, 1, 1};
    const platform::BundleInfo* bundle_ = nullptr;
};

}  // namespace trav::watermark
