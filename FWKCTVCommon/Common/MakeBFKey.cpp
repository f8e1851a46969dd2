/*
 * Takes one byte from each UTF-16 unit of the password and fills the rest of the 16 from the pad.
 */
#include "FWKCTVCommon/Common/MakeBFKey.h"

#include <unicode/ustring.h>

#include <cstring>
#include <vector>

#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Common/MRVBackupKeys.h"

bool MakeBFKey(std::uint8_t key[16], std::string_view password) {
    std::memset(key, 0, 16);
    mfp::BackupKeyBytes pad;
    if (!mfp::backUpPassKey(pad)) return false;

    // Only the first 16 units can reach the key.
    UChar units[17] = {};
    std::int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units, 17, &length, password.data(),
                         static_cast<std::int32_t>(password.size()), 0xFFFD, nullptr, &status);
    // On overflow ICU has filled the buffer and reports the full length, so a long password is
    // merely cut; other failures count as an empty password.
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) length = 0;
    const std::size_t used = std::min<std::size_t>(static_cast<std::size_t>(length), 16);
    // The pad index is at most 15, within the pad's 16-byte minimum.
    for (std::size_t i = 0; i < 16; ++i)
        key[i] = i < used ? static_cast<std::uint8_t>(units[i]) : pad.bytes[i - used];
    mfp::secureWipe(units, sizeof units);
    return true;
}
