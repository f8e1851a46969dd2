/*
 * Keeps the state of one command: it writes the command header, takes status, flags and sense data
 * from the reply, and enciphers or copies bodies. Complete closes a command in layers: a failed
 * exchange decides first, then the status byte, and only status 0x02 consults the sense data.
 * SetStatus and SetSenseData therefore have to run before it. The encrypt bit in commandFlags
 * governs the length rounding and both cipher methods, and travels in the header as well.
 */
#include <cstring>

#include "Listernak/DeviceAccess/BlockCryptor.h"
#include "Listernak/DeviceAccess/CommandKey.h"
#include "Listernak/DeviceAccess/PABBytes.h"
#include "Listernak/DeviceAccess/Transport.h"

namespace Scanner {

namespace {

// Sense key 1: not ready.
std::int32_t NotReadyError(std::uint8_t code, std::uint8_t qualifier) {
    if (code == 0x80) {
        // Qualifiers 0 to 2 give 1022 to 1024; 3 and above fall back to the general 1020.
        return qualifier <= 2 ? 1022 + qualifier : 1020;
    }
    if (code == 0x90 && qualifier == 0) return 1025;
    if (code == 0x04 && qualifier == 0) return 1021;
    return 1020;
}

// Sense key 4: illegal request.
std::int32_t IllegalRequestError(std::uint8_t code, std::uint8_t qualifier) {
    // The specific codes below need qualifier 0: code 0x1A gives 1033 with it but 1032 with
    // qualifier 1.
    if (qualifier != 0) return 1032;
    switch (code) {
        case 0x1A:
            return 1033;
        case 0x20:
            return 1034;
        case 0x24:
            return 1035;
        case 0x26:
            return 1036;
        default:
            return 1032;
    }
}

constexpr std::uint8_t kPaperOnFeederFlag = 0x40;

// Blowfish ECB under the command key over n bytes, at most n written.
void RunCommandCipher(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t n,
                      bool encrypt) {
    // The key is fetched again on each call, so nothing here holds on to an earlier one.
    const CommandKey key = pCryptKey();
    if (key.length == 0) throw TransportError(kResultInternalError);
    BlowfishCryptor cryptor(key.bytes.data(), static_cast<int>(key.length), BlockCryptor::kECB);
    CrypterDataProvider provider(source, n);
    CrypterDataConsumer consumer(destination, n);
    cryptor.Encrypt(consumer, provider, encrypt);
}

}  // namespace

void Transport::ParameterBlock::SetHeader(std::uint8_t* out, std::uint8_t opcode,
                                          std::uint32_t length) const {
    out[0] = clientID;
    out[1] = opcode;
    // The argument's type sets the width: two bytes of flags, then four of length. A length of 272
    // goes out as 00 00 01 10.
    PAB::Pack(out + 2, commandFlags);
    PAB::Pack(out + 4, length);
}

void Transport::ParameterBlock::SetStatus(const std::uint8_t* replyHeader) {
    status = replyHeader[2];
    deviceFlags = replyHeader[3];
}

void Transport::ParameterBlock::SetSenseData(const std::uint8_t* data) {
    std::memcpy(senseData.data(), data, kSenseDataSize);
}

void Transport::ParameterBlock::ClearSenseData() {
    std::memset(senseData.data(), 0, kSenseDataSize);
}

void Transport::ParameterBlock::Complete() {
    if (result == kIOReturnAborted) {
        result = kResultCommandAborted;
        return;
    }
    // A failed exchange keeps its own code, because the status byte means nothing without a
    // completed reply.
    if (result != kResultSuccess) return;
    if (status >= 0x21 && status <= 0x24) {
        // Status 0x23 gives 1009 + 2 = 1011.
        result = 1009 + (status - 0x21);
        return;
    }
    if (status >= 0x81 && status <= 0x87) {
        result = 1013 + (status - 0x81);
        return;
    }
    switch (status) {
        case 0x00:
            result = kResultSuccess;
            break;
        case 0x02:
            result = SenseDataToError();
            break;
        case 0x08:
            result = 1005;
            break;
        case 0x09:
            result = 1007;
            break;
        case 0x18:
            result = 1008;
            break;
        default:
            result = kResultInternalError;
            break;
    }
}

std::int32_t Transport::ParameterBlock::SenseDataToError() const {
    const std::uint8_t key = senseData[4];
    const std::uint8_t code = senseData[5];
    const std::uint8_t qualifier = senseData[6];
    switch (key) {
        case 0:
            // Key 0 is success whatever the code and qualifier say, so cleared sense data also
            // reads as success.
            return kResultSuccess;
        case 1:
            return NotReadyError(code, qualifier);
        case 2:
            if (qualifier == 0) return code == 0x3A ? 1027 : code == 0x53 ? 1028 : 1026;
            // The device reports the paper it holds on its feeder this way.
            if (qualifier == 1 && code == 0x53 && (deviceFlags & kPaperOnFeederFlag) != 0) {
                return kResultSuccess;
            }
            return 1026;
        case 3:
            if (qualifier != 0) return 1029;
            return code == 0x60 ? 1030 : code == 0x62 ? 1031 : 1029;
        case 4:
            return IllegalRequestError(code, qualifier);
        case 5:
            return code == 0 && qualifier == 0 ? 1038 : 1037;
        case 6:
            return code == 0 && qualifier == 0 ? 1040 : 1039;
        case 7:
            return 1041;
        default:
            return kResultInternalError;
    }
}

std::uint32_t Transport::ParameterBlock::GetEncryptedDataLength(std::uint32_t n) const {
    // Adding 7 and clearing the low three bits rounds up to a multiple of 8: 29 becomes 36, then
    // 32, while 24 stays 24.
    return IsEncrypted() ? (n + 7) & ~std::uint32_t{7} : n;
}

void Transport::ParameterBlock::EncryptData(std::uint8_t* destination, const std::uint8_t* source,
                                            std::uint32_t n) const {
    if (!IsEncrypted()) {
        // memmove because the two ranges may overlap; an in-place call has nothing to copy.
        if (destination != source) std::memmove(destination, source, n);
        return;
    }
    RunCommandCipher(destination, source, n, true);
}

void Transport::ParameterBlock::DecryptData(std::uint8_t* buffer, std::uint32_t n) const {
    if (!IsEncrypted()) return;
    RunCommandCipher(buffer, buffer, n, false);
}

}  // namespace Scanner
