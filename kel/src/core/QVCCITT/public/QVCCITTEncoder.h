#pragma once

#include <cstddef>
#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVCCITTBase.h"
#include "kel/src/core/QVCCITT/public/QVRLE.h"

// Base of the MH and MMR encoders: one line per call, from a raw row or a run line.
class QVCCITTEncoder : public QVCCITTBase {
public:
    class DataOutStream {
    public:
        // False when the byte cannot be taken.
        virtual bool put(unsigned char byte) = 0;
        virtual ~DataOutStream() = default;
        // The bytes one at a time as put() takes them, up to the first it refuses; the number
        // taken. A sink that collects bytes in memory copies them at once.
        virtual std::size_t write(const unsigned char* bytes, std::size_t n) {
            std::size_t i = 0;
            while (i < n && put(bytes[i])) {
                ++i;
            }
            return i;
        }
    };

    // Bits to the byte sink, most significant bit first.
    class BitsPuttableBuffer {
    public:
        explicit BitsPuttableBuffer(DataOutStream* stream) : stream(stream) {}

        // The low n (<= 32) bits of value, most significant first.
        bool put_bits(std::int32_t n, std::uint32_t value) {
            const std::int32_t total = count + n;
            const std::uint64_t bits = (std::uint64_t{pending} >> (8 - count) << n) |
                                       (value & ((std::uint64_t{1} << n) - 1));
            if (total < 8) {
                pending = static_cast<std::uint8_t>(bits << (8 - total));
                count = total;
                return true;
            }
            return put_bytes(bits, total);
        }
        bool put_bit(std::uint32_t bit) { return put_bits(1, bit); }
        bool put_byte(unsigned char byte) { return put_bits(8, byte); }
        // The whole bytes of the total (8 to 39) bits, in one write; the rest stays pending.
        bool put_bytes(std::uint64_t bits, std::int32_t total);
        // Writes the pending bits padded with 0 bits.
        bool flush() {
            if (count == 0) {
                return true;
            }
            const bool ok = stream->put(pending);
            pending = 0;
            count = 0;
            return ok;
        }

        DataOutStream* stream;
        // The partly filled byte, filled from its most significant bit.
        std::uint8_t pending = 0;
        std::int32_t count = 0;
    };

    QVCCITTEncoder(DataOutStream* stream, std::uint32_t width, std::uint32_t height,
                   QVCCITTAllocator* allocator, ErrorListener* listener);
    ~QVCCITTEncoder() override;
    QVCCITTEncoder(const QVCCITTEncoder&) = delete;
    QVCCITTEncoder& operator=(const QVCCITTEncoder&) = delete;

    // Codes one line; its runs are read from its read index up to the end pair.
    virtual bool encode(QVRLELine& line) = 0;
    // Codes one packed row; only the first width bits count.
    bool encode(const unsigned char* row);

    std::uint32_t line_count = 0;
    std::uint32_t width;
    std::uint32_t height;
    QVRLELine* run_line = nullptr;
    std::uint64_t run_buffer_bytes;
    BitsPuttableBuffer bits;
    std::uint32_t* run_buffer = nullptr;

protected:
    bool encode_raw_to_rle(const unsigned char* row);
    std::uint32_t* allocate_run_buffer();
    // Copies line's runs into coding_line, joining touching runs; -2 for a run that starts
    // before the previous run's end + 1, ends before it starts, or reaches the width, and for a
    // line without its end pair.
    bool take_line(QVRLELine& line);

    // The line being coded: the caller's runs, checked and with touching runs joined.
    std::uint32_t* coding_buffer = nullptr;
    QVRLELine* coding_line = nullptr;
};
