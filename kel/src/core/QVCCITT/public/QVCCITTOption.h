#pragma once

#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVCCITTAllocator.h"

// end_marker: decoders watch for RTC or EOFB, encoders write it after the last line.
// unsupported_mode: refused by every coder (-9). byte_aligned: MH with EOLs pads each EOL to
// end on a byte boundary; MH without EOLs and MMR start each line on one; MR ignores it.
class QVCCITTOption : public QVCCITTBasicTypes {
public:
    QVCCITTOption(std::uint8_t end_marker, std::uint8_t unsupported_mode, std::uint8_t byte_aligned)
        : end_marker(end_marker), unsupported_mode(unsupported_mode), byte_aligned(byte_aligned) {}
    virtual ~QVCCITTOption() = default;

    std::uint8_t end_marker;
    std::uint8_t unsupported_mode;
    std::uint8_t byte_aligned;
};

// eol_codes: every line is preceded by an EOL. Note the constructor order.
class QVMHOption : public QVCCITTOption {
public:
    QVMHOption(std::uint8_t end_marker = 1, std::uint8_t unsupported_mode = 0,
               std::uint8_t eol_codes = 1, std::uint8_t byte_aligned = 0)
        : QVCCITTOption(end_marker, unsupported_mode, byte_aligned), eol_codes(eol_codes) {}

    std::uint8_t eol_codes;
};

class QVMROption : public QVCCITTOption {
public:
    QVMROption(std::uint8_t end_marker = 1, std::uint8_t unsupported_mode = 0,
               std::uint8_t byte_aligned = 0, std::uint32_t k = 4)
        : QVCCITTOption(end_marker, unsupported_mode, byte_aligned), k(k) {}

    std::uint32_t k;
};

class QVMMROption : public QVCCITTOption {
public:
    QVMMROption(std::uint8_t end_marker = 1, std::uint8_t unsupported_mode = 0,
                std::uint8_t byte_aligned = 0)
        : QVCCITTOption(end_marker, unsupported_mode, byte_aligned) {}
};
