/*
 * Fills a pop-up with the fonts a PPD lists and turns the selected title back into a font type.
 * Each PPD name is decoded to UTF-8, mapped to its display name and kept once, in PPD order; the
 * menu is then built from that list. The default font is looked up as a position in the same list,
 * so the list has to be filled before the lookup. The bundle that translated the titles is
 * remembered, because reading the type compares translated titles again.
 */
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkFontList.h"

#include <cups/ppd.h>

#include <algorithm>
#include <span>

#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDTextEncoding.h"
#include "VRT-CocoaPDE/WatermarkPDE/PrinterFontTable.h"

namespace trav::watermark {
namespace {

std::string decoded(const char* text, ppd_file_s* ppd) {
    // When the conversion fails, the raw bytes are used as they stand, so a font is never dropped
    // for its encoding.
    PPDTextEncoding encoding{};
    GetCFStringEncodingFromPPD(ppd, &encoding);
    return convertText(text, iconvName(encoding), "UTF-8").value_or(text);
}

std::string titleOf(const platform::BundleInfo* bundle, const std::string& name) {
    if (bundle == nullptr) return name;
    std::string title = LocalizedControlText(*bundle, name.c_str(), "");
    // A key without a translation comes back as kNoTranslation; the untranslated name is shown in
    // its place.
    return title == kNoTranslation ? name : title;
}

}  // namespace

void WMFontListCtrlTRAV::
    CreateControl_theIniDataBlock_theConstrainArray_theAccessInfo_theSummaryRef_usernamein(
        QWidget* popup, const ListCtrlIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::string summaryKey, std::optional<std::string> user) {
    WMListCtrlTRAV_theIniDataBlock_theConstrainArray_theAccessInfo_theSummaryRef_usernamein(
        popup, ini, constrain, info, std::move(summaryKey), std::move(user));
    if (ini != nullptr) head_ = ini->head;
    FontNameArray.clear();
    FontNameArrayRef.clear();
}

void WMFontListCtrlTRAV::addStringToFontList_encoding(const char* name, ppd_file_s* ppd) {
    if (name == nullptr) return;
    std::string shown = fontNameForPPDFont(decoded(name, ppd));
    // The check runs on the display name, so two PPD names that map to the same one give a single
    // item.
    if (std::find(FontNameArray.begin(), FontNameArray.end(), shown) != FontNameArray.end()) {
        return;
    }
    // This push copies and the next one moves; swapped, the first list would receive a moved-from
    // string.
    FontNameArray.push_back(shown);
    FontNameArrayRef.push_back(std::move(shown));
}

bool WMFontListCtrlTRAV::InitializeMenu_withPPD(const platform::BundleInfo* bundle,
                                                ppd_file_s* ppd) {
    auto* items = dynamic_cast<platform::ui::PopUpButton*>(GetControlPtr());
    if (items == nullptr) return false;
    bundle_ = bundle;
    items->clear();
    FontNameArray.clear();
    FontNameArrayRef.clear();
    // A null PPD, a null font array and a negative count all become 0, and the menu then holds
    // Courier alone.
    const int count = ppd != nullptr && ppd->fonts != nullptr ? std::max(ppd->num_fonts, 0) : 0;
    if (count == 0) addStringToFontList_encoding("Courier", ppd);
    // With a count of 0 the span is empty and ppd, which may be null, is not dereferenced.
    for (const char* font : std::span<char*>(count ? ppd->fonts : nullptr, count)) {
        addStringToFontList_encoding(font, ppd);
    }
    for (const std::string& name : FontNameArray) {
        // The item shows the translated title but carries the untranslated name as its represented
        // object.
        items->addItemWithTitle_representedObject(titleOf(bundle, name), name);
    }
    return true;
}

bool WMFontListCtrlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                ppd_file_s* ppd) {
    if (!WMListCtrlTRAV::InitializeCtrl_withPPD(bundle, ppd)) return false;
    // A default the list lacks starts on the first font, never on no item.
    head_.defaultValue = 1;
    if (const ppd_attr_s* attr = ppdFindAttr_ALT(ppd, "DefaultFont", nullptr);
        attr != nullptr && attr->value != nullptr) {
        head_.defaultValue = defaultFontPosition(FontNameArray, decoded(attr->value, ppd));
    }
    return true;
}

std::int32_t WMFontListCtrlTRAV::getFontType() const {
    const auto* items = dynamic_cast<const platform::ui::PopUpButton*>(GetControlPtr());
    if (items == nullptr || items->currentIndex() < 0) return 0;
    const std::string title = items->titleOfSelectedItem();
    for (const PrinterFontRow& row : printerFontTable()) {
        // Titles are compared after translation with the menu's own bundle, and the first matching
        // row decides. A row whose fontType is "1" gives 2, a row with another value gives 1.
        if (title == titleOf(bundle_, row.displayName)) {
            return std::string_view(row.fontType) == "1" ? 2 : 1;
        }
    }
    return 0;
}

}  // namespace trav::watermark
