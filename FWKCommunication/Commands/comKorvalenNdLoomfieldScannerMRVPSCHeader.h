// The 8-byte header of every command and reply block: client id, opcode, status (reply) or 0,
// encryption flag (command) or device status and paper flag (reply), big-endian body length.
#pragma once

#include <array>
#include <cstdint>
#include <span>

class comKorvalenNdLoomfieldScannerMRVPSCHeader {
public:
    static constexpr int kSize = 8;

    // All zero.
    comKorvalenNdLoomfieldScannerMRVPSCHeader() = default;
    // initWithParam:param2:param3:param4:
    comKorvalenNdLoomfieldScannerMRVPSCHeader(std::uint8_t clientID, std::uint8_t opcode,
                                              bool encrypted, std::uint32_t bodyLength);
    // initWithHeader: the first 8 bytes of the data; a shorter one leaves the rest zero.
    explicit comKorvalenNdLoomfieldScannerMRVPSCHeader(std::span<const std::uint8_t> data);

    int getDatalength() const { return kSize; }
    const std::uint8_t* headerData() const { return header.data(); }

    std::uint8_t clientID() const { return header[0]; }
    void clientID(std::uint8_t value) { header[0] = value; }
    std::uint8_t ecpAddress() const { return header[1]; }
    void ecpAddress(std::uint8_t opcode) { header[1] = opcode; }
    std::uint8_t operationStatusCode() const { return header[2]; }
    std::uint8_t deviceStatusCode() const { return header[3] & 0x0F; }
    std::uint8_t paper() const { return (header[3] >> 6) & 1; }
    // Sets the encryption flag; false changes nothing.
    void encyptFlag(bool encrypted);
    std::uint32_t dataLength() const;
    void dataLength(std::uint32_t length);

    std::array<std::uint8_t, kSize> header{};
};
