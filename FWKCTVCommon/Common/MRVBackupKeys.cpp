/*
 * Turns a hexadecimal key, from an environment variable or else built in, into bytes with a
 * length. The environment is read on each call, so a changed setting takes effect with the next
 * one.
 */
#include "FWKCTVCommon/Common/MRVBackupKeys.h"

#include <cstdlib>
#include <span>
#include <string_view>

#include "Common/MRVCommandKeyHex.h"
#include "Common/MRVSecureWipe.h"
#include "Logger/Logger.h"

namespace mfp {

namespace {

bool readSetting(const char* name, std::string_view builtIn, std::size_t minLength,
                 std::size_t maxLength, BackupKeyBytes& key) {
    const char* setting = std::getenv(name);
    // A variable that is set replaces the built-in value even when it proves unusable; there is no
    // fallback.
    const std::string_view hex = setting != nullptr ? std::string_view(setting) : builtIn;
    if (parseKeyHex(hex, std::span(key.bytes).first(maxLength), minLength, key.length)) return true;
    MRV_LOG_ERRORF("no usable key (setting %s)", name);
    return false;
}

}  // namespace

BackupKeyBytes::~BackupKeyBytes() { secureWipe(bytes.data(), bytes.size()); }

bool backupKey(BackupKeyBytes& key) {
    return readSetting("MFP_BACKUP_KEY", "6f0b93c2d7e415", 4, 16, key);
}

bool backUpPassKey(BackupKeyBytes& key) {
    return readSetting("MFP_BACK_UP_PASS_KEY", "c4175e902b6af308d17c39e5a24f861b6f0b93c2d7e415", 16,
                       23, key);
}

}  // namespace mfp
