/*
 * Builds the command key from hex text, taken from the environment when the variable is set and
 * from the built-in constant otherwise; the key wipes its bytes on destruction.
 */
#include "Listernak/DeviceAccess/CommandKey.h"

#include <cstdlib>
#include <string_view>

#include "Common/MRVCommandKeyHex.h"
#include "Common/MRVSecureWipe.h"
#include "Listernak/DeviceAccess/LstkFrame.h"

namespace Scanner {

namespace {

constexpr const char* kSetting = "MFP_BF_KEY";
constexpr std::string_view kDevicesKey = "3b61e2f7a04c58";

}  // namespace

CommandKey::~CommandKey() { mfp::secureWipe(bytes.data(), bytes.size()); }

CommandKey pCryptKey() {
    const char* setting = std::getenv(kSetting);
    const std::string_view hex = setting != nullptr ? std::string_view(setting) : kDevicesKey;
    CommandKey key;
    if (!mfp::parseCommandKeyHex(hex, key.bytes, key.length)) {
        // Logs the setting's name but not its value, keeping key text out of the log.
        LSTK_LOG(Lstk::kLogFailure, "no usable command key (setting %s)\n", kSetting);
    }
    return key;
}

}  // namespace Scanner
