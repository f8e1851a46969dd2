#pragma once

#include <cstdint>

#include "kel/src/framework/utility/public/kel_sourcedataprovider.h"

// Decodes BMP run-length rows, one palette index per output byte, rows in stream order.
// decode() answers 0 for a row, 0x40400000 for a row after which extra data up to the
// end-of-line escape was skipped, 0x10000000 when the data ended, 0x80800000 for bad arguments.
class WinRLEDecoder {
public:
    static constexpr std::int32_t row_done = 0;
    static constexpr std::int32_t row_done_skipped = 0x40400000;
    static constexpr std::int32_t data_ended = 0x10000000;
    static constexpr std::uint32_t bad_argument = 0x80800000u;

    WinRLEDecoder(SourceDataProvider* provider, std::uint64_t row_length)
        : row_length(row_length), provider(provider) {}
    virtual ~WinRLEDecoder() = default;
    virtual std::int32_t decode(unsigned char* row) = 0;

protected:
    // The shared frame of both forms: arguments, skipped rows, escapes, the end-of-line check.
    std::int32_t decode_row(unsigned char* row, bool nibbles);
    bool get_data(unsigned char& byte) { return provider->get_byte(byte); }

    std::uint64_t row_length;
    std::uint32_t resume_x = 0;
    std::uint8_t skip_rows = 0;
    SourceDataProvider* provider;

private:
    bool encoded_run(unsigned char* row, std::uint64_t& x, unsigned count, bool nibbles);
    bool absolute_run(unsigned char* row, std::uint64_t& x, unsigned count, bool nibbles);
    // After a full row: pairs up to the end-of-line or end-of-bitmap escape.
    std::int32_t finish_row();
};

class WinRLE8Decoder : public WinRLEDecoder {
public:
    using WinRLEDecoder::WinRLEDecoder;
    std::int32_t decode(unsigned char* row) override { return decode_row(row, false); }
};

class WinRLE4Decoder : public WinRLEDecoder {
public:
    using WinRLEDecoder::WinRLEDecoder;
    std::int32_t decode(unsigned char* row) override { return decode_row(row, true); }
};
