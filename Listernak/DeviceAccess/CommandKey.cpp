#include "Listernak/DeviceAccess/CommandKey.h"

#include <cstdlib>
#include <string_view>

#include "Common/MRVSecureWipe.h"
#include "Listernak/DeviceAccess/LstkFrame.h"

namespace Scanner {

namespace {

constexpr const char* kSetting = "MFP_BF_KEY";
constexpr std::string_view kDevicesKey = "3b61e2f7a04c58";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

CommandKey::~CommandKey() { mfp::secureWipe(bytes.data(), bytes.size()); }

CommandKey pCryptKey() {
    const char* setting = std::getenv(kSetting);
    const std::string_view hex = setting != nullptr ? std::string_view(setting) : kDevicesKey;
    CommandKey key;
    const std::size_t length = hex.size() / 2;
    bool valid = hex.size() % 2 == 0 && length >= 4 && length <= key.bytes.size();
    for (std::size_t i = 0; valid && i < length; ++i) {
        const int high = HexValue(hex[2 * i]);
        const int low = HexValue(hex[2 * i + 1]);
        valid = high >= 0 && low >= 0;
        key.bytes[i] = static_cast<std::uint8_t>((high << 4) | (low & 0xF));
    }
    if (valid) {
        key.length = length;
    } else {
        mfp::secureWipe(key.bytes.data(), key.bytes.size());
        LSTK_LOG(Lstk::kLogFailure, "no usable command key (setting %s)\n", kSetting);
    }
    return key;
}

}  // namespace Scanner
