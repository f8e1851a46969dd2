#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVBlowfishWrapper.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Common/MRVCommandKeyHex.h"
#include "Common/MRVSecureWipe.h"
#include "FWKCommunication/MRVBlowfish.h"
#include "Logger/Logger.h"

namespace {

struct CommandKey {
    const char* setting;          // environment variable that overrides the key
    std::string_view builtInHex;  // empty: no built-in key
};

// The default key and the I key are the same bytes.
constexpr CommandKey kKeyDefault{"MFP_BF_KEY", "3b61e2f7a04c58"};
constexpr CommandKey kKeyI{"MFP_BF_KEY_I", "3b61e2f7a04c58"};
constexpr CommandKey kKeyK{"MFP_BF_KEY_K", "6f0b93c2d7e415"};
constexpr CommandKey kKeyX{"MFP_BF_KEY_X", ""};

const CommandKey& keyForDevice(const _MRVDeviceInfor& info) {
    if (info.isUseBF_I != 0) return kKeyI;
    if (info.isUseBF_K != 0) return kKeyK;
    if (info.isUseBF_X != 0) return kKeyX;
    return kKeyDefault;
}

// Expands the chosen key into *schedule; false (logged, without the key) when it is unusable.
bool expandKey(const _MRVDeviceInfor& info, bf_key_t* schedule) {
    const CommandKey& key = keyForDevice(info);
    const char* setting = std::getenv(key.setting);
    const std::string_view hex = setting != nullptr ? std::string_view(setting) : key.builtInHex;

    std::array<std::uint8_t, 16> bytes{};
    std::size_t length = 0;
    const bool valid = mfp::parseCommandKeyHex(hex, bytes, length) &&
                       bf_set_key(schedule, length, bytes.data());
    mfp::secureWipe(bytes.data(), bytes.size());
    if (!valid) {
        MRV_LOG_ERRORF("no usable command key (setting %s)", key.setting);
    }
    return valid;
}

}  // namespace

std::optional<std::vector<std::uint8_t>>
comKorvalenNdLoomfieldScannerMRVBlowfishWrapper::ecbEncrypt_with_deviceInfo(
    std::span<const std::uint8_t> body, const _MRVDeviceInfor& deviceInfo) {
    if (body.empty()) return std::nullopt;
    bf_key_t schedule;
    const mfp::WipeOnExit wipeSchedule(schedule);
    if (!expandKey(deviceInfo, &schedule)) return std::nullopt;

    // Zero padding up to whole cipher blocks, in one allocation so that no plain copy is left
    // behind by a reallocation.
    const std::size_t padded = body.size() + (8 - body.size() % 8) % 8;
    std::vector<std::uint8_t> out;
    out.reserve(padded);
    out.assign(body.begin(), body.end());
    out.resize(padded, 0);
    for (std::size_t pos = 0; pos < out.size(); pos += 8) {
        bf_ecb_encrypt(out.data() + pos, out.data() + pos, &schedule, kBfModeEncrypt);
    }
    return out;
}

std::optional<std::vector<std::uint8_t>>
comKorvalenNdLoomfieldScannerMRVBlowfishWrapper::ecbDecrypt_validDataLength_with_deviceInfo(
    std::span<const std::uint8_t> data, std::uint64_t validDataLength,
    const _MRVDeviceInfor& deviceInfo) {
    if (data.size() % 8 != 0 || validDataLength == 0 || validDataLength > data.size()) {
        return std::nullopt;
    }
    bf_key_t schedule;
    const mfp::WipeOnExit wipeSchedule(schedule);
    if (!expandKey(deviceInfo, &schedule)) return std::nullopt;

    std::vector<std::uint8_t> out(data.begin(), data.end());
    for (std::size_t pos = 0; pos < out.size(); pos += 8) {
        bf_ecb_encrypt(out.data() + pos, out.data() + pos, &schedule, kBfModeDecrypt);
    }
    // The padding past the valid length is plain text too; the shrink keeps the storage.
    const auto valid = static_cast<std::size_t>(validDataLength);
    mfp::secureWipe(out.data() + valid, out.size() - valid);
    out.resize(valid);
    return out;
}
