// Byte layouts of the larger command bodies (ReserveUnit, the two ModeSelect pages, SetWindow)
// and of the ReadBlockHeader reply body. Multi-byte fields are big-endian.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// Wraps each command body in a class around a fixed, zero-filled byte array: setters place values
// at their offsets, then dataBody and getDatalength supply the bytes to send. The block header
// class works the other way round, taking reply bytes and returning numbers. Setters that own a
// whole byte replace it, while most bit-field setters OR into a shared byte and cannot clear what
// is there. A body is therefore best built once, from a new object, for each command.
class comKorvalenNdLoomfieldScannerMRVReserveUnit {
public:
    static constexpr int kSize = 272;

    // Points into this object, so it is valid only as long as the object lives.
    const std::uint8_t* dataBody() const { return body.data(); }
    int getDatalength() const { return kSize; }

    // Byte 0 = value << 4 (only the low 4 bits survive).
    void requestType(std::uint8_t value);
    // Zero-terminated texts, copied without the terminator and cut to the field (32 bytes, 127
    // for the password); a missing or empty text changes nothing.
    void codeSet(const char* text);
    void hostName(const char* text);
    void userName(const char* text);
    void groupName(const char* text);
    void password(const char* text);

    std::array<std::uint8_t, kSize> body{};
};

// Bytes 0 and 1 are preset by the constructor; the unit goes to byte 2 and the divisor to bytes 4
// and 5. Byte 3 has no setter and stays zero.
class comKorvalenNdLoomfieldScannerMRVModeSelectMeasureUnitPage {
public:
    static constexpr int kSize = 8;

    comKorvalenNdLoomfieldScannerMRVModeSelectMeasureUnitPage();
    const std::uint8_t* dataBody() const { return body.data(); }
    int getDatalength() const { return kSize; }

    // Keeps the low 6 bits and adds them to the preset code: passing 0x03 changes nothing, while
    // 0x20 would give 0x23.
    void pageCode(std::uint8_t value) { body[0] |= value & 0x3F; }
    void pageLength(std::uint8_t value) { body[1] = value; }
    void basicMeasureUnit(std::uint8_t value) { body[2] = value; }
    void measureUnitDivisor(std::uint16_t value);

    std::array<std::uint8_t, kSize> body{};
};

// Packs several settings into single bits of bytes 2 and 5; bytes without a setter remain zero.
class comKorvalenNdLoomfieldScannerMRVModeSelectSubDevicesPage {
public:
    static constexpr int kSize = 56;  // although its length byte says 38

    comKorvalenNdLoomfieldScannerMRVModeSelectSubDevicesPage();
    const std::uint8_t* dataBody() const { return body.data(); }
    int getDatalength() const { return kSize; }

    void pageCode(std::uint8_t value) { body[0] |= value & 0x3F; }
    void pageLength(std::uint8_t value) { body[1] = value; }
    // Only the low two bits reach the byte: 1 gives 0x40, 2 gives 0x80, and 4 is shifted out
    // entirely.
    void sMode(std::uint8_t value) { body[2] |= static_cast<std::uint8_t>(value << 6); }
    // Only bit 0 of the value survives the shift, so 1 sets 0x80 and an even value sets nothing.
    void duplex(std::uint8_t value) { body[5] |= static_cast<std::uint8_t>(value << 7); }
    // Shares byte 5 with duplex. Because both add bits, the order of calls is free: both set gives
    // 0xC0.
    void firstScanSide(std::uint8_t value) {
        body[5] |= static_cast<std::uint8_t>((value & 1) << 6);
    }

    std::array<std::uint8_t, kSize> body{};
};

// Has separate transfer and image areas, each an origin followed by a size in 32-bit fields; the
// one-call forms write all four values of an area.
class comKorvalenNdLoomfieldScannerMRVSetWindow {
public:
    static constexpr int kSize = 48;

    comKorvalenNdLoomfieldScannerMRVSetWindow();
    const std::uint8_t* dataBody() const { return body.data(); }
    int getDatalength() const { return kSize; }

    void windowIdentifier(std::uint8_t value) { body[0] = value; }
    void threshold(std::uint8_t value) { body[25] = value; }
    void imageComposition(std::uint8_t value) { body[26] = value; }
    void bitsPerPixel(std::uint8_t value) { body[27] = value; }
    // Uses the upper half of byte 29; bits of the value above the low four are lost in the cast.
    void lightColor(std::uint8_t value) { body[29] |= static_cast<std::uint8_t>(value << 4); }
    // Not masked: a value above 15 would reach into the upper half that lightColor uses.
    void transferFormat(std::uint8_t value) { body[29] |= value; }
    void resolution_andParam(std::uint16_t x, std::uint16_t y);
    void transferAreaOrigin_andParam(std::uint32_t x, std::uint32_t y);
    void transferAreaWindowSize_andParam(std::uint32_t width, std::uint32_t length);
    void transferArea_andParam_andParam2_andParam3(std::uint32_t x, std::uint32_t y,
                                                   std::uint32_t width, std::uint32_t length);
    void imageAreaOrigin_andParam(std::uint32_t x, std::uint32_t y);
    void imageAreaWindowSize_andParam(std::uint32_t width, std::uint32_t length);
    void imageArea_andParam_andParam2_andParam3(std::uint32_t x, std::uint32_t y,
                                                std::uint32_t width, std::uint32_t length);

    std::array<std::uint8_t, kSize> body{};
};

// Copies the bytes it needs, so the reply buffer may be released after construction.
class comKorvalenNdLoomfieldScannerMRVReadBlockHeaderBody {
public:
    static constexpr int kSize = 12;

    // Leaves the array zero, so the type and both sizes read as 0.
    comKorvalenNdLoomfieldScannerMRVReadBlockHeaderBody() = default;
    // initWithBody: the reply after its 8-byte header; the first 12 bytes, the rest zero.
    explicit comKorvalenNdLoomfieldScannerMRVReadBlockHeaderBody(
        std::span<const std::uint8_t> replyBody);

    // Ranges from 0 to 255; an empty reply also gives 0.
    int getImageCompositionType() const { return body[0]; }
    std::uint32_t getOriginalImageSize() const;
    std::uint32_t getCompressedImageSize() const;

    std::array<std::uint8_t, kSize> body{};
};
