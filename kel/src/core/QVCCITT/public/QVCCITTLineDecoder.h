#pragma once

#include <cstdint>
#include <cstring>

#include "kel/src/core/QVCCITT/public/QVCCITTDecoder.h"
#include "kel/src/core/QVCCITT/public/QVHuffmanDecoder.h"

// Base of the one- and two-dimensional line decoders: the run decoders over the shared bit
// reader and the code at which the last line failed.
class QVCCITTLineDecoder : public QVCCITTBase {
public:
    QVCCITTLineDecoder(QVCCITTDecoder::BitsGettableBuffer& bits, std::uint32_t width,
                       QVCCITTAllocator* allocator);

    void set_error_environment(const QVCCITTLineDecoder& other);
    // False when a decoding table could not be built.
    bool ready() const { return black_decoder.status.code == 1 && white_decoder.status.code == 1; }

    std::uint32_t width;
    std::int32_t last_code_bits = 0;
    std::int32_t last_code_length = 0;
    QVMHRunDecoder black_decoder;
    QVMHRunDecoder white_decoder;
    QVCCITTDecoder::BitsGettableBuffer& bits;

protected:
    // The line's runs in locals while one line is decoded (count written back at the end), so
    // that appending never makes the compiler reload what a run value might alias.
    struct RunWriter {
        explicit RunWriter(QVRLELine& line)
            : line(line), values(line.values), count(line.count), capacity(line.capacity) {}
        ~RunWriter() { line.count = count; }
        RunWriter(const RunWriter&) = delete;
        RunWriter& operator=(const RunWriter&) = delete;

        // Appends the black run first..last. A run starting right after the previous one
        // extends it (same pixels; the line keeps its largest size); false when the line
        // has no room for it and the end pair.
        bool append(std::uint32_t first, std::uint32_t last) {
            if (after_last == first) {
                values[count - 1] = last;
                after_last = std::uint64_t{static_cast<std::uint32_t>(last + 1)};
                return true;
            }
            if (std::uint64_t{count} + 4 > capacity) {
                return false;
            }
            values[count] = first;
            values[count + 1] = last;
            count += 2;
            after_last = std::uint64_t{static_cast<std::uint32_t>(last + 1)};
            return true;
        }

        QVRLELine& line;
        std::uint32_t* values;
        std::uint32_t count;
        std::uint32_t capacity;
        // The last value + 1 (in 32 bits) while the line holds a pair, else no run start: kept
        // here, so that an append never reads back what the previous one stored.
        std::uint64_t after_last = count >= 2 ? std::uint64_t{static_cast<std::uint32_t>(
                                                    values[count - 1] + 1)}
                                              : ~std::uint64_t{0};
    };

    // The same runs set in a packed row as they come, 64 pixels at a time: the word of the
    // current group collects the runs in it and is stored when a run leaves the group, the
    // words passed over and the ones after the last run stored white. The runs of a line
    // decoder come in increasing order and inside the width, so that a run never begins before
    // the current group.
    struct RowWriter {
        explicit RowWriter(QVCCITTRowWords& row) : bytes(row.bytes), count(row.count) {}
        ~RowWriter() {
            store(group(), word);
            for (std::uint32_t g = group() + 1; g < count; ++g) {
                store(g, 0);
            }
        }
        RowWriter(const RowWriter&) = delete;
        RowWriter& operator=(const RowWriter&) = delete;

        // Sets first..last; never fails.
        [[gnu::always_inline]] bool append(std::uint32_t first, std::uint32_t last) {
            const std::uint64_t from_first = ~std::uint64_t{0} >> (first % 64);
            const std::uint64_t to_last = ~std::uint64_t{0} << (63 - last % 64);
            if (last < group_end) {
                word |= from_first & to_last;
                return true;
            }
            append_across(first / 64, last / 64, from_first, to_last);
            return true;
        }

        unsigned char* bytes;
        std::uint32_t count;
        std::uint32_t group_end = 64;  // the first pixel after the current group
        std::uint64_t word = 0;

    private:
        std::uint32_t group() const { return group_end / 64 - 1; }
        // A run that ends after the current group.
        void append_across(std::uint32_t first_group, std::uint32_t last_group,
                           std::uint64_t from_first, std::uint64_t to_last) {
            std::uint32_t g = group();
            if (first_group != g) {
                store(g, word);
                for (++g; g < first_group; ++g) {
                    store(g, 0);
                }
                word = 0;
            }
            if (first_group != last_group) {
                store(first_group, word | from_first);
                for (g = first_group + 1; g < last_group; ++g) {
                    store(g, ~std::uint64_t{0});
                }
                word = to_last;
            } else {
                word |= from_first & to_last;
            }
            group_end = 64 * (last_group + 1);
        }
        void store(std::uint32_t g, std::uint64_t pixels) const {
            const std::uint64_t in_order = __builtin_bswap64(pixels);
            std::memcpy(bytes + 8 * std::size_t{g}, &in_order, 8);
        }
    };

    // A decoder's look-up and the last code it read, kept in locals for one line and stored in
    // the decoder where the line's failure reads it and when the line ends.
    struct LastCode {
        explicit LastCode(QVHuffmanDecoder& decoder)
            : decoder(decoder),
              lookup(decoder.lookup()),
              code(decoder.code),
              length(decoder.length) {}
        ~LastCode() { store(); }
        LastCode(const LastCode&) = delete;
        LastCode& operator=(const LastCode&) = delete;

        // Width: the table's lookup width, one of the library's constants.
        template <std::int32_t Width>
        [[gnu::always_inline]] std::int32_t read(QVCCITTDecoder::BitsGettableBuffer& in) {
            return take(lookup.read<Width>(in, code));
        }
        template <std::int32_t Width>
        [[gnu::always_inline]] std::int32_t read_run(QVCCITTDecoder::BitsGettableBuffer& in) {
            return take(lookup.read_run<Width>(in, code));
        }
        // The same once in.fill(Width) has given available.
        template <std::int32_t Width>
        [[gnu::always_inline]] std::int32_t read_run_filled(QVCCITTDecoder::BitsGettableBuffer& in,
                                                            std::int32_t available) {
            return take(lookup.run_from<Width>(in, lookup.read_filled<Width>(in, available, code)));
        }
        void store() const {
            decoder.code = code;
            decoder.length = length;
        }

        QVHuffmanDecoder& decoder;
        const QVHuffmanDecoder::Lookup lookup;
        std::int32_t code;
        std::int32_t length;

    private:
        std::int32_t take(const QVHuffmanDecoder::Read& r) {
            code = r.code;
            length = r.length;
            return r.value;
        }
    };

    // A copy of the shared bit reader for one line, written back at the end.
    struct LineBits : QVCCITTDecoder::BitsGettableBuffer {
        explicit LineBits(QVCCITTDecoder::BitsGettableBuffer& shared)
            : BitsGettableBuffer(shared), shared(shared) {}
        ~LineBits() {
            shared.buffer = buffer;
            shared.count = count;
        }
        LineBits(const LineBits&) = delete;
        LineBits& operator=(const LineBits&) = delete;

        QVCCITTDecoder::BitsGettableBuffer& shared;
    };

    // Records the failing code of decoder d and classifies the failure when the code is
    // still 1: end of data -4, an EOL or twelve zero bits -10, anything else -12.
    void fail_with(const QVHuffmanDecoder& d, std::int32_t run, std::int64_t position,
                   std::int32_t eol_bits);
};

// One-dimensional (MH) lines and the EOL handling around them.
class QVCCITT1DLineDecoder : public QVCCITTLineDecoder {
public:
    using QVCCITTLineDecoder::QVCCITTLineDecoder;

    // True when the code is above 0 afterwards.
    bool decode_line(QVRLELine& line);
    // The same line's pixels written into a row.
    bool decode_line(QVCCITTRowWords& row);
    // The EOL before a line; with recover, other bits start a search for the next EOL.
    bool get_eol(bool recover);
    virtual bool search_eol();

protected:
    // The one-dimensional search, which the MR variant repeats.
    bool search_eol_1d();

private:
    // Writer: RunWriter or RowWriter, built on target.
    template <class Writer, class Target>
    bool decode_into(Target& target);
    bool fail(const QVHuffmanDecoder& d, std::int32_t run, std::int64_t p);
    bool bad_code(std::int64_t p);
};

class QVCCITT1DLineDecoderMH : public QVCCITT1DLineDecoder {
public:
    using QVCCITT1DLineDecoder::QVCCITT1DLineDecoder;

    // n EOL codes in a row, consumed as they match.
    static bool check_rtc(QVCCITTDecoder::BitsGettableBuffer& bits, int n);
};

class QVCCITT1DLineDecoderMR : public QVCCITT1DLineDecoder {
public:
    using QVCCITT1DLineDecoder::QVCCITT1DLineDecoder;

    // Searches on to an EOL that starts a one-dimensional line (tag bit 1, not consumed).
    bool search_eol() override;
    // n codes of EOL plus tag bit 1 in a row, consumed as they match.
    static bool check_rtc(QVCCITTDecoder::BitsGettableBuffer& bits, int n);
};
