#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kel/src/core/QVCCITT/public/QVCCITTBase.h"
#include "kel/src/core/QVCCITT/public/QVRLE.h"

class QVCCITT2DLineDecoder;

// A packed row that a line decoder writes straight from the codes: count whole 64-bit words, the
// row's bytes in order, white wherever no run was written.
struct QVCCITTRowWords {
    unsigned char* bytes;
    std::uint32_t count;
};

// Base of the MH, MR and MMR decoders: one line per call, as a run line or a raw row.
class QVCCITTDecoder : public QVCCITTBase {
public:
    class DataInStream {
    public:
        virtual ~DataInStream() = default;
        // False when no byte is left.
        virtual bool get(unsigned char& byte) = 0;
        // Up to n bytes, the ones n calls of get() would give, fewer only where get() fails;
        // the number given. A source that holds its bytes in memory copies them at once.
        // Never inlined, so that a refill does not make room for a guess of it inlined.
        [[gnu::noinline]] virtual std::size_t read(unsigned char* bytes, std::size_t n);
    };

    // Bits of the byte source, most significant bit of each byte first.
    class BitsGettableBuffer {
    public:
        explicit BitsGettableBuffer(DataInStream* stream) : stream(stream) {}

        // Buffers at least k (at most 32) bits when the source has them; the bits buffered.
        // A refill tops the buffer up to 57..64 bits, so that most codes find their bits there.
        std::int32_t fill(std::int32_t k) {
            if (count < k) {
                refill();
            }
            return count;
        }
        void refill() {
            if (count > 56) {
                return;
            }
            const Topped topped = top_up(stream, buffer, count);
            buffer = topped.buffer;
            count = topped.count;
        }
        // The next k bits (1 <= k <= count), not consumed.
        std::uint32_t peek(std::int32_t k) const {
            return static_cast<std::uint32_t>(buffer >> (64 - k));
        }
        void consume(std::int32_t k) {
            buffer <<= k;
            count -= k;
        }
        // False at the end of data.
        bool get_bit(std::uint32_t& bit) {
            if (fill(1) < 1) {
                return false;
            }
            bit = peek(1);
            consume(1);
            return true;
        }
        // Drops the unconsumed bits of a partly consumed byte.
        void align() { consume(count & 7); }
        void drop() {
            buffer = 0;
            count = 0;
        }

        DataInStream* stream;
        // The count buffered bits from the most significant one down, zero below them, so that
        // a peek is one shift.
        std::uint64_t buffer = 0;
        std::int32_t count = 0;

    private:
        struct Topped {
            std::uint64_t buffer;
            std::int32_t count;
        };
        // The bytes that bring count (at most 56) to 57..64, read with one call. Out of line
        // and on values, so that a line decoder's copy of the reader stays in registers.
        static Topped top_up(DataInStream* stream, std::uint64_t buffer, std::int32_t count);
    };

    QVCCITTDecoder(DataInStream* stream, std::uint32_t width, std::uint32_t height,
                   QVCCITTAllocator* allocator, ErrorListener* listener);
    ~QVCCITTDecoder() override;
    QVCCITTDecoder(const QVCCITTDecoder&) = delete;
    QVCCITTDecoder& operator=(const QVCCITTDecoder&) = delete;

    bool stream_error_is_fatal() const override { return false; }
    // The next line's black runs and the end pair.
    virtual bool decode(QVRLELine& line) = 0;
    // Undoes the current line's count, drops the buffered bits and restores code 1, so that the
    // same line can be resumed from new data.
    virtual void reset_error() = 0;

    // The next line as a packed row of ceil(width / 8) bytes, 1 for black.
    bool decode(unsigned char* row);

    std::uint32_t line_count = 0;
    std::uint32_t width;
    std::uint32_t height;
    QVRLELine* run_line = nullptr;
    std::uint64_t run_buffer_bytes;
    BitsGettableBuffer bits;
    std::uint32_t* run_buffer = nullptr;

protected:
    // A run buffer of run_buffer_bytes; null when it cannot be had.
    std::uint32_t* allocate_run_buffer();
    std::uint32_t run_buffer_values() const {
        return static_cast<std::uint32_t>(run_buffer_bytes / 4);
    }
    // The checks of every decode(QVRLELine&) before the line is begun: -3 past the height
    // (the line ends white); else the line count advances and a run line is reset. Target: a
    // QVRLELine or a QVCCITTRowWords.
    template <class Target>
    bool begin_line(Target& line, const char* where, bool& result);
    // decode(row) once the checks have passed: the run line expanded into the row.
    virtual bool decode_row(unsigned char* row);
    // Where a decoder that writes rows itself decodes a row: the run buffer's room, far more
    // than a row's words. take_row() copies it to row once the line is accepted, so that a
    // refused line leaves row as it was.
    QVCCITTRowWords row_words() const {
        return {reinterpret_cast<unsigned char*>(run_buffer), (width + 63) / 64};
    }
    bool take_row(const QVCCITTRowWords& words, unsigned char* row) const {
        std::memcpy(row, words.bytes, (std::size_t{width} + 7) / 8);
        return true;
    }
    bool decode_cur_rle_to_raw(unsigned char* row);
    // A reference line buffer of reference_values() holding the all-white line; null when it
    // cannot be had.
    std::uint32_t* allocate_reference();
    std::uint32_t reference_values() const {
        return static_cast<std::uint32_t>(qvccitt_reference_buffer_bytes(width) / 4);
    }
    void clear_reference(std::uint32_t* reference) const;
    // The decoded line (with its end pair) becomes the reference of the next one: the pixels
    // of a one-dimensional line, the coded runs of a two-dimensional one.
    void keep_reference(std::uint32_t* reference, const QVRLELine& line) const;
    // The same for the coded runs of a two-dimensional line, held in a buffer of a
    // reference's size: the buffers change places instead.
    void keep_reference(std::uint32_t*& reference, QVCCITT2DLineDecoder& decoder) const;
    bool fits_reference(const QVRLELine& line) const;
    // What every reset_error() does: the current line again, no buffered bits, code 1.
    void reset_line();
};

// Appends the end pair (the caller's line always keeps room for it).
void qvccitt_end_line(QVRLELine& line);
// A row is complete once its line decoder has written it.
inline void qvccitt_end_line(QVCCITTRowWords& /*row*/) {}
// The line ends white where no line decoder ran: the end pair of a reset run line, a white row.
inline void qvccitt_white_line(QVRLELine& line) { qvccitt_end_line(line); }
void qvccitt_white_line(QVCCITTRowWords& row);
