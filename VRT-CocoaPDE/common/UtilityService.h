// Small services the fax plug-in's classes share: sandbox detection, the interface library's
// UTF-16 fields as text, removal of a stale help-book registration, the localised lookup that
// falls back to the default string table, and the plug-in's own PPD attribute lookup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bundle/Bundle.h"
#include "platform/bundle/BundleResources.h"
#include "platform/plist/PlistValue.h"

struct ppd_attr_s;
struct ppd_file_s;

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

class UtilityService {
public:
    UtilityService() = delete;

    // 1 when the home folder's path holds "Containers", else 0; looked at once per process.
    static int isSandboxed();
    // The units before the first zero among the first size/2 units, read as UTF-16; none for
    // a missing buffer, a size below 2, no zero unit, or a zero first unit (an empty field).
    static std::optional<std::string> stringFromUnicodeBuf_ofLength(const std::uint16_t* buffer,
                                                                    int size);
    // Removes the identifier's help registration when it points into a language folder.
    static void removeHelpCacheForBundleID(const std::optional<std::string>& identifier);
};

// The key in `table`, or, when a table is named and lacks the key, in the default table.
std::string qvldraLocalizedStringForKey_value_table(const platform::BundleInfo& bundle,
                                                    std::string_view key, std::string_view value,
                                                    const std::optional<std::string>& table);

// The first attribute, in stored order, whose name begins with `keyword`; none for a missing
// PPD, a missing or empty keyword, or a PPD without attributes.
ppd_attr_s* ppdFindAttr_ALT(ppd_file_s* ppd, const char* keyword);

using platform::infoDictionaryText;
using platform::infoDictionaryValue;

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
