/*
 * Finds the product type whose option set equals the one reported for the current PPD. The type
 * lists are derived from one master list at compile time, and the constructor turns them into
 * sorted maps of keyword to presence. A round is Init, then AddCheck for the options, then
 * RunCheck, which leaves the type in result_. The shared instance keeps its state between rounds,
 * so Init must open each one.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/CPPDChecker.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionKeywords.h"

namespace imageoptions {
namespace {

// The master list without the keywords a type lacks, in the master list's order, ended by an
// absent entry. A lacking keyword outside the master list does not compile.
template <std::size_t Lacking>
constexpr auto AllBut(const std::array<const char*, Lacking>& lacking) {
    // The one extra element stays null and ends the list: 24 keywords with 5 lacking give 20
    // elements, 19 of them keywords.
    std::array<const char*, kProductTypeKeywords.size() - Lacking + 1> keys{};
    std::size_t count = 0;
    for (const char* keyword : kProductTypeKeywords) {
        const auto same = [keyword](std::string_view other) { return other == keyword; };
        if (std::none_of(lacking.begin(), lacking.end(), same)) keys.at(count++) = keyword;
    }
    // A lacking keyword that matches nothing leaves too many keywords, so either at() or this
    // check throws, and a throw in a constexpr initialiser stops the build.
    if (count + 1 != keys.size())
        throw std::logic_error("a lacking keyword outside the master list");
    return keys;
}

constexpr auto kType00_1Keys =
    AllBut(std::array{kRGBCorrection, kCMYKCorrectionSTD, kRGBInputProfile, kColorTemperature,
                      kCMYKCorrectionTarget});
constexpr auto kType00_2Keys = AllBut(std::array{kCMYKCorrectionSTD, kCMYKCorrectionTarget});
constexpr auto kType02Keys = AllBut(std::array{kCMYKCorrectionTarget});
constexpr auto kType03Keys = AllBut(std::array<const char*, 0>{});

// RunCheck tries the types in this order, and the null entry ends the constructor's loop.
const ProductTypeEntry kGraphicsPTList[] = {{kType00_1Keys.data(), 1},
                                            {kType00_2Keys.data(), 2},
                                            {kType02Keys.data(), 4},
                                            {kType03Keys.data(), 5},
                                            {nullptr, 0}};

}  // namespace

// The master map must be complete before the types are read, because each type starts as a copy of
// it with all keywords false. A type's map therefore also holds the keywords it lacks, which lets
// RunCheck compare whole maps.
CPPDChecker::CPPDChecker(std::span<const char* const> keywords, const ProductTypeEntry* types) {
    for (const char* keyword : keywords) {
        if (keyword != nullptr) Set(keys_, keyword, false, true);
    }
    for (const ProductTypeEntry* entry = types; entry != nullptr && entry->keywords != nullptr;
         ++entry) {
        KeyMap map = keys_;
        for (const char* const* keyword = entry->keywords; *keyword != nullptr; ++keyword) {
            Set(map, *keyword, true, true);
        }
        types_.emplace_back(entry->type, std::move(map));
    }
}

CPPDChecker& CPPDChecker::Instance() {
    static CPPDChecker checker(kProductTypeKeywords, kGraphicsPTList);
    return checker;
}

void CPPDChecker::Init() {
    result_ = -1;
    // Only the presence is reset; the keywords stay, since AddCheck adds none.
    for (auto& entry : keys_) entry.second = false;
}

bool CPPDChecker::AddCheck(const std::string& keyword, bool present) {
    Set(keys_, keyword, present, false);
    return true;
}

bool CPPDChecker::RunCheck() {
    for (const auto& [type, map] : types_) {
        // Both maps are sorted by keyword, so plain equality works. One option too many or too few
        // rules a type out.
        if (map == keys_) {
            result_ = type;
            return true;
        }
    }
    // A failed run does not touch result_, which is -1 only if Init came before.
    return false;
}

void CPPDChecker::Set(KeyMap& map, const std::string& keyword, bool value, bool addMissing) {
    // The position found is also the place to insert, which keeps the map sorted; a repeated
    // keyword overwrites its value instead of adding an entry.
    const auto at = std::lower_bound(map.begin(), map.end(), keyword,
                                     [](const std::pair<std::string, bool>& entry,
                                        const std::string& key) { return entry.first < key; });
    if (at != map.end() && at->first == keyword) {
        at->second = value;
    } else if (addMissing) {
        map.insert(at, {keyword, value});
    }
}

}  // namespace imageoptions
