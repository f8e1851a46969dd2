// Which product type the current PPD belongs to: while the panel initialises, each PPD-bound
// control reports whether its option is present; the set of present options is then compared
// with the option set of each known type.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace imageoptions {

// One product type: its keywords (a null-terminated list) and its number.
struct ProductTypeEntry {
    const char* const* keywords;
    std::int32_t type;
};

class CPPDChecker {
public:
    // Keyword to presence, sorted by keyword.
    using KeyMap = std::vector<std::pair<std::string, bool>>;

    // `types` ends with an entry whose keyword list is none.
    CPPDChecker(std::span<const char* const> keywords, const ProductTypeEntry* types);

    // The plug-in's checker: the 24 product-type keywords and types 1, 2, 4 and 5.
    static CPPDChecker& Instance();

    void Init();
    // A keyword outside the master list is ignored.
    bool AddCheck(const std::string& keyword, bool present);
    // True when the reported set equals a type's; the first such type becomes the result.
    bool RunCheck();
    std::int32_t result() const { return result_; }

private:
    static void Set(KeyMap& map, const std::string& keyword, bool value, bool addMissing);

    KeyMap keys_;
    std::vector<std::pair<std::int32_t, KeyMap>> types_;
    std::int32_t result_ = -1;
};

}  // namespace imageoptions
