// The PPD API is what the dialog hands plug-ins, deprecated or not.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include "VRT-CocoaPDE/common/UtilityService.h"

#include <cups/ppd.h>

#include <cstring>

#include "VRT-CocoaPDE/TRAVFramework/HelpBook.h"
#include "platform/bundle/BundleResources.h"
#include "platform/paths/InstallPaths.h"
#include "platform/text/Text.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

// The answer is kept in a function-local static, so a home folder that changes later in the
// process has no effect.
int UtilityService::isSandboxed() {
    // -1 means "not looked yet"; 0 and 1 are both final, so a negative answer is cached too.
    static int sandboxed = -1;
    if (sandboxed == -1) {
        sandboxed = platform::paths::homeFolder().find("Containers") != std::string::npos ? 1 : 0;
    }
    return sandboxed;
}

std::optional<std::string> UtilityService::stringFromUnicodeBuf_ofLength(
    const std::uint16_t* buffer, int size) {
    if (buffer == nullptr || size < 2) return std::nullopt;
    // `size` counts bytes and a unit takes two, so an odd last byte is ignored: size 7 gives 3
    // units.
    const int units = size / 2;
    for (int i = 0; i < units; ++i) {
        if (buffer[i] != 0) continue;
        if (i == 0) return std::nullopt;
        // The zero's index is the length: units 'A', 'B', 0 with size 6 stop at i = 2 and give
        // "AB".
        return platform::text::utf8FromUtf16(
            std::u16string_view(reinterpret_cast<const char16_t*>(buffer), i));
    }
    // A field without a terminator gives none instead of text cut at the buffer's end.
    return std::nullopt;
}

void UtilityService::removeHelpCacheForBundleID(const std::optional<std::string>& identifier) {
    trav::RemoveHelpCacheForBundleID(identifier);
}

std::string qvldraLocalizedStringForKey_value_table(const platform::BundleInfo& bundle,
                                                    std::string_view key, std::string_view value,
                                                    const std::optional<std::string>& table) {
    std::string found =
        platform::localizedStringForKey_value_table(bundle, key, value, table.value_or(""));
    // Getting the key itself back counts as a miss in the named table. Without a named table the
    // first lookup already used the default one, so it is not repeated.
    if (table && found == key) {
        return platform::localizedStringForKey_value_table(bundle, key, value, "");
    }
    return found;
}

ppd_attr_s* ppdFindAttr_ALT(ppd_file_s* ppd, const char* keyword) {
    // The empty keyword has to be refused here: its length of 0 would make strncmp match the first
    // attribute.
    if (ppd == nullptr || keyword == nullptr || *keyword == '\0' || ppd->num_attrs <= 0 ||
        ppd->attrs == nullptr) {
        return nullptr;
    }
    const std::size_t length = std::strlen(keyword);
    for (int i = 0; i < ppd->num_attrs; ++i) {
        ppd_attr_t* attr = ppd->attrs[i];
        // Only the keyword's own length is compared, so "Foo" also finds "FooBar" if that is
        // stored earlier. The result points into the PPD's own data and must not be used after the
        // PPD is closed.
        if (attr != nullptr && std::strncmp(attr->name, keyword, length) == 0) return attr;
    }
    return nullptr;
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
