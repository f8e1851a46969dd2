// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "VRT-CocoaPDE/TRAVFramework/PDEChoiceTRAVWatermark.h"

#include <cups/ppd.h>

#include <algorithm>
#include <cstring>

namespace trav {
namespace {

// Turns the fixed-size text and keyword of a PPD choice into strings, made on the first call and
// then kept. A text with a byte above 127 becomes none, and that answer is kept too, so the bytes
// are not scanned again. Without a choice nothing is recorded as made.
std::optional<std::string> asASCII(const char* text, std::size_t capacity) {
    // The capacity bounds the scan, so an array filled to its last byte is not read past.
    const std::string_view view(text, strnlen(text, capacity));
    if (std::any_of(view.begin(), view.end(), [](char c) { return (c & 0x80) != 0; })) {
        return std::nullopt;
    }
    return std::string(view);
}

}  // namespace

const std::optional<std::string>& PDEChoiceTRAVWatermark::userTitle() const {
    if (!userTitleMade_ && choice_ != nullptr) {
        userTitle_ = asASCII(choice_->text, sizeof choice_->text);
        userTitleMade_ = true;
    }
    return userTitle_;
}

const std::optional<std::string>& PDEChoiceTRAVWatermark::ppdTitle() const {
    if (!ppdTitleMade_ && choice_ != nullptr) {
        ppdTitle_ = asASCII(choice_->choice, sizeof choice_->choice);
        ppdTitleMade_ = true;
    }
    return ppdTitle_;
}

}  // namespace trav
