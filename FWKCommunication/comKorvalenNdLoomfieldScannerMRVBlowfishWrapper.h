// Blowfish ECB over a whole command or reply body, under the command key that the device
// model's flags choose: isUseBF_I, else isUseBF_K, else isUseBF_X, else the default key.
//
// The keys are settings, read from the environment at every call, each a key of 4 to 16 bytes
// in hexadecimal: MFP_BF_KEY_I, MFP_BF_KEY_K, MFP_BF_KEY_X and MFP_BF_KEY (the default key).
// Unset, they keep the built-in values that the devices expect; the X key has no built-in
// value, so a model that chooses it cannot encrypt until the setting is given. A setting that
// is set (even empty) but not valid hexadecimal of 4 to 16 bytes makes encryption and
// decryption fail, logged by the setting's name, never its value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "FWKCommunication/MRVDeviceInfor.h"

class comKorvalenNdLoomfieldScannerMRVBlowfishWrapper {
public:
    // The body zero-padded to a multiple of 8 and encrypted; none for an empty body or when the
    // chosen key is unusable.
    static std::optional<std::vector<std::uint8_t>> ecbEncrypt_with_deviceInfo(
        std::span<const std::uint8_t> body, const _MRVDeviceInfor& deviceInfo);

    // The first validDataLength bytes of the plain text; none when the data is not a multiple
    // of 8 bytes, validDataLength is 0 or beyond the data, or the chosen key is unusable.
    static std::optional<std::vector<std::uint8_t>> ecbDecrypt_validDataLength_with_deviceInfo(
        std::span<const std::uint8_t> data, std::uint64_t validDataLength,
        const _MRVDeviceInfor& deviceInfo);
};
