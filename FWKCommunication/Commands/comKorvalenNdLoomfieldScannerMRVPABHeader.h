// Address-book block headers. Header 1 (14 bytes) describes a whole transfer: section count,
// format version, checksum flag, security check, device password, checksum. Header 2 (6 bytes)
// starts one section: info type, info id (record kind), start number, record count.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class comKorvalenNdLoomfieldScannerMRVPABHeader1 {
public:
    static constexpr int kSize = 14;

    // Version 3, everything else 0, password handed out plain.
    comKorvalenNdLoomfieldScannerMRVPABHeader1();
    // initWithData: the defaults overwritten by the first 14 bytes (all of a shorter object).
    // The password is kept as it came; it is not unscrambled.
    explicit comKorvalenNdLoomfieldScannerMRVPABHeader1(std::span<const std::uint8_t> data);
    comKorvalenNdLoomfieldScannerMRVPABHeader1(const comKorvalenNdLoomfieldScannerMRVPABHeader1&) =
        default;
    comKorvalenNdLoomfieldScannerMRVPABHeader1& operator=(
        const comKorvalenNdLoomfieldScannerMRVPABHeader1&) = default;
    // The bytes hold the device password.
    ~comKorvalenNdLoomfieldScannerMRVPABHeader1();

    int getDatalength() const { return kSize; }
    void set(std::uint16_t count) { numberHeader2(count); }
    void numberHeader2(std::uint16_t count);
    void version(std::uint8_t value) { header1[2] = value; }
    void checkSum(bool present) { header1[3] = present ? 1 : 0; }
    void securityCheck(std::uint8_t value);
    void password(std::uint32_t value);
    void checksumData(std::uint32_t value);
    void setNeedEncodePassword(bool scramble) { needEncodePassword = scramble; }

    // The 14 bytes; with needEncodePassword the password bytes 6 to 9 are scrambled in the
    // copy, the object keeps them plain. The caller wipes the copy (mfp::secureWipe).
    std::vector<std::uint8_t> get() const;
    std::uint8_t getPabVersion() const { return header1[2]; }
    std::uint16_t getNumberOfHeader2() const;

    std::array<std::uint8_t, kSize> header1{};
    bool needEncodePassword = false;
};

class comKorvalenNdLoomfieldScannerMRVPABHeader2 {
public:
    static constexpr int kSize = 6;

    comKorvalenNdLoomfieldScannerMRVPABHeader2() = default;
    explicit comKorvalenNdLoomfieldScannerMRVPABHeader2(std::span<const std::uint8_t> data);

    int getDatalength() const { return kSize; }
    void infoType(std::uint8_t value) { header2[0] = value; }
    void infoID(std::uint8_t value) { header2[1] = value; }
    void startNo(std::uint16_t value);
    void number(std::uint16_t value);

    std::vector<std::uint8_t> get() const { return {header2.begin(), header2.end()}; }
    std::uint8_t getInfoType() const { return header2[0]; }
    std::uint8_t getInfoID() const { return header2[1]; }
    std::uint16_t getNumberOfRecords() const;

    std::array<std::uint8_t, kSize> header2{};
};
