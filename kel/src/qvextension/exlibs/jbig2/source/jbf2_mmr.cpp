#include <algorithm>
#include <cstring>
#include <utility>

#include "kel/src/core/QVCCITT/public/QVHuffmanTable.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"

namespace {

constexpr std::uint32_t unknown_length = 0xFFFFFFFF;
constexpr std::uint32_t run_bits = 13;         // the longest run code
constexpr std::uint32_t mode_bits = 7;         // the longest mode code
constexpr std::uint32_t eofb_code = 0x001001;  // two EOL codes
constexpr std::uint32_t eofb_bits = 24;

struct Code {
    std::int16_t value;
    std::uint8_t length;  // 0: not a code
};

// Direct lookup tables indexed by the next bits, built once from the CCITT library's tables.
// They are constant process-wide data, so they stay outside the decoder's accounting.
struct CodeTables {
    Code white[1U << run_bits];
    Code black[1U << run_bits];
    Code mode[1U << mode_bits];
    bool complete = false;
};

void fill_lookup(Code* lookup, std::uint32_t bits, QVHuffmanTable* table) {
    for (std::uint32_t i = 0; i < (1U << bits); ++i) {
        lookup[i] = {0, 0};
    }
    for (const QVHuffmanCode& code : *table->codes) {
        if (code.value == qvccitt_eol_value || code.length == 0 || code.length > bits) {
            continue;
        }
        const std::uint32_t first = code.code << (bits - code.length);
        const std::uint32_t end = (code.code + 1) << (bits - code.length);
        for (std::uint32_t i = first; i < end; ++i) {
            lookup[i] = {static_cast<std::int16_t>(code.value),
                         static_cast<std::uint8_t>(code.length)};
        }
    }
}

CodeTables* build_tables() {
    static CodeTables tables;
    QVHuffmanTable* white = QVCCITTTables::mh_white_table(nullptr);
    QVHuffmanTable* black = QVCCITTTables::mh_black_table(nullptr);
    QVHuffmanTable* mode = QVCCITTTables::mr_mode_table(nullptr);
    if (white != nullptr && black != nullptr && mode != nullptr) {
        fill_lookup(tables.white, run_bits, white);
        fill_lookup(tables.black, run_bits, black);
        fill_lookup(tables.mode, mode_bits, mode);
        tables.complete = true;
    }
    QVCCITTDelete<QVHuffmanTable>(nullptr, white);
    QVCCITTDelete<QVHuffmanTable>(nullptr, black);
    QVCCITTDelete<QVHuffmanTable>(nullptr, mode);
    return &tables;
}

const CodeTables* code_tables() {
    static const CodeTables* tables = build_tables();
    return tables->complete ? tables : nullptr;
}

// The coded bits, most significant first, in a 64-bit window over the reader. Bytes are taken
// only up to the data length (or while the input lasts when it is unknown); past them the
// window reads zeros, which form no code. With a known length the window is topped up a few
// bytes at a time once it holds 32 bits or fewer (the longest peek is 24); top_up() then
// brings it to what a byte-at-a-time refill would hold, so that the reader stands where that
// refill would leave it.
class BitWindow {
public:
    BitWindow(JBF2Io* io, std::uint32_t data_length) : io(io), left(data_length) { top_up(); }

    std::uint32_t peek(std::uint32_t n) const {
        return static_cast<std::uint32_t>(window >> (64 - n));
    }

    void consume(std::uint32_t n) {
        window <<= n;
        held = held > n ? held - n : 0;
        if (left == unknown_length) {
            top_up();
        } else if (held <= 32 && left > 0) {
            refill_known();
        }
    }

    // Whole bytes beyond 56 held bits, as a byte-at-a-time refill keeps.
    void top_up() {
        while (held <= 56 && more_input()) {
            window |= std::uint64_t{jbf2_io_read_uint8(io)} << (56 - held);
            held += 8;
            if (left != unknown_length) {
                --left;
            }
        }
    }

    // Whole bytes taken but not decoded go back to the reader, so it continues after the data.
    void give_back() {
        const std::uint32_t whole = held / 8;
        const std::uint32_t partial = held % 8;
        for (std::uint32_t j = whole; j-- > 0;) {
            jbf2_io_putback(io, static_cast<std::uint8_t>(window >> (56 - partial - 8 * j)));
        }
        held = 0;
        window = 0;
    }

private:
    // The bytes a byte-at-a-time refill would take now, in one read.
    void refill_known() {
        std::uint32_t count = (64 - held) / 8;
        count = count < left ? count : left;
        std::uint8_t bytes[8];
        jbf2_io_read(io, bytes, count);
        left -= count;
        for (std::uint32_t i = 0; i < count; ++i) {
            window |= std::uint64_t{bytes[i]} << (56 - held);
            held += 8;
        }
    }

    bool more_input() {
        if (left == unknown_length) {
            return !jbf2_io_is_eof(io);
        }
        return left > 0;
    }

    JBF2Io* io;
    std::uint32_t left;
    std::uint64_t window = 0;
    std::uint32_t held = 0;
};

// A growable list of changing elements, from the accounted allocator.
struct Changes {
    JBF2Error* owner = nullptr;
    std::uint32_t* at = nullptr;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;

    bool reserve(std::uint32_t needed) {
        if (needed <= capacity) {
            return true;
        }
        std::uint32_t grown = capacity == 0 ? 256 : capacity;
        while (grown < needed) {
            grown *= 2;
        }
        auto* resized = static_cast<std::uint32_t*>(
            jbf2_realloc(owner, at, std::size_t{grown} * sizeof(std::uint32_t)));
        if (resized == nullptr) {
            return false;
        }
        at = resized;
        capacity = grown;
        return true;
    }

    // Every coded change is kept, also one where the last one was (an empty run): the next
    // row's codes count it.
    void add(std::uint32_t position) { at[count++] = position; }
};

// Sets pixels first..end-1 of a row, whole bytes in the middle.
void set_span(std::uint8_t* row, std::uint32_t first, std::uint32_t end) {
    if (first >= end) {
        return;
    }
    const std::uint32_t first_byte = first / 8;
    const std::uint32_t last_byte = (end - 1) / 8;
    const auto head = static_cast<std::uint8_t>(0xFF >> (first % 8));
    const auto tail = static_cast<std::uint8_t>(0xFF << (7 - (end - 1) % 8));
    if (first_byte == last_byte) {
        row[first_byte] |= head & tail;
        return;
    }
    row[first_byte] |= head;
    std::memset(row + first_byte + 1, 0xFF, last_byte - first_byte - 1);
    row[last_byte] |= tail;
}

void render_row(std::uint8_t* row, const Changes& changes, std::uint32_t width) {
    for (std::uint32_t i = 0; i < changes.count; i += 2) {
        const std::uint32_t end = i + 1 < changes.count ? changes.at[i + 1] : width;
        set_span(row, changes.at[i], end);
    }
}

enum class RowEnd { done, eofb, unknown_mode };

class MmrDecoder {
public:
    MmrDecoder(const CodeTables& tables, JBF2Io* io, std::uint32_t data_length, std::uint32_t width)
        : tables(tables), bits(io, data_length), width(width) {}

    // Decodes one row from the reference changes into current.
    RowEnd decode_row(const Changes& reference, Changes& current);
    bool take_eofb() {
        if (bits.peek(eofb_bits) != eofb_code) {
            return false;
        }
        bits.consume(eofb_bits);
        return true;
    }
    // The reader where a byte-at-a-time refill would have left it, before any error of the
    // decoding is recorded (one from the source comes first).
    void settle() { bits.top_up(); }
    void give_back() { bits.give_back(); }

private:
    // One run of the colour: make-up codes then a terminating code, summed in 64 bits.
    bool read_run(bool black, std::uint64_t& run);

    const CodeTables& tables;
    BitWindow bits;
    std::uint32_t width;
};

bool MmrDecoder::read_run(bool black, std::uint64_t& run) {
    const Code* lookup = black ? tables.black : tables.white;
    run = 0;
    for (;;) {
        const Code code = lookup[bits.peek(run_bits)];
        if (code.length == 0) {
            return false;
        }
        bits.consume(code.length);
        run += static_cast<std::uint64_t>(code.value);
        if (code.value < 64) {
            return true;
        }
    }
}

RowEnd MmrDecoder::decode_row(const Changes& reference, Changes& current) {
    current.count = 0;
    std::int64_t a0 = -1;  // before the row: a pixel at 0 counts as changing
    bool black = false;
    std::uint32_t b = 0;  // index into the reference changes
    const auto limit = [this](std::int64_t position) {
        return static_cast<std::uint32_t>(position < 0 ? 0 : position > width ? width : position);
    };
    while (a0 < width) {
        if (current.count + 5 > current.capacity) {
            break;  // more changes than pixels: a damaged row
        }
        // b1: the first reference change right of a0 whose colour is opposite a0's colour
        // (even indices turn black, odd ones white); the list ends in width, width.
        while (b > 0 && reference.at[b - 1] > a0) {
            --b;
        }
        while (reference.at[b] <= a0 && reference.at[b] < width) {
            ++b;
        }
        if (((b & 1U) != 0) != black && reference.at[b] < width) {
            ++b;
        }
        const std::uint32_t b1 = reference.at[b];
        const std::uint32_t b2 = b1 < width ? reference.at[b + 1] : width;
        const std::uint32_t start = limit(a0);

        if (bits.peek(6) == 0) {
            if (bits.peek(eofb_bits) != eofb_code) {
                return RowEnd::unknown_mode;
            }
            bits.consume(eofb_bits);
            return RowEnd::eofb;
        }
        const Code mode = tables.mode[bits.peek(mode_bits)];
        if (mode.length == 0) {
            return RowEnd::unknown_mode;
        }
        bits.consume(mode.length);
        if (mode.value == qvccitt_pass_value) {
            a0 = b2;
        } else if (mode.value == qvccitt_horizontal_value) {
            std::uint64_t first = 0;
            std::uint64_t second = 0;
            if (!read_run(black, first) || !read_run(!black, second)) {
                break;  // the rest of the row keeps a0's colour
            }
            const std::uint32_t a1 =
                limit(static_cast<std::int64_t>(std::min<std::uint64_t>(start + first, width)));
            const std::uint32_t a2 =
                limit(static_cast<std::int64_t>(std::min<std::uint64_t>(a1 + second, width)));
            current.add(a1);
            current.add(a2);
            a0 = a2;
        } else {
            const std::uint32_t a1 = std::max(limit(std::int64_t{b1} + mode.value), start);
            current.add(a1);
            black = !black;
            a0 = a1;
        }
    }
    return RowEnd::done;
}

void end_list(Changes& changes, std::uint32_t width) {
    changes.at[changes.count] = width;
    changes.at[changes.count + 1] = width;
    changes.at[changes.count + 2] = width;
}

}  // namespace

void jbf2_bitmap_read_mmr(JBF2Bitmap* bitmap, std::uint32_t data_length, JBF2Io* io) noexcept {
    JBF2Error* owner = jbf2_bitmap_owner(bitmap);
    jbf2_bitmap_fill(bitmap, 0);
    const std::uint32_t width = jbf2_bitmap_width(bitmap);
    const std::uint32_t height = jbf2_bitmap_height(bitmap);
    const CodeTables* tables = code_tables();
    if (jbf2_bitmap_line(bitmap, 0) == nullptr || io == nullptr) {
        return;
    }
    if (tables == nullptr) {
        jbf2_error_set(owner, JBF2_ERROR_OUT_OF_MEMORY);
        return;
    }
    // Every row has at most width + 1 changes; the lists keep room for three end marks.
    Changes reference{owner};
    Changes current{owner};
    const std::uint32_t room = width + 8;
    if (!reference.reserve(room) || !current.reserve(room)) {
        jbf2_free(reference.at);
        jbf2_free(current.at);
        return;
    }
    end_list(reference, width);  // an all-white line above the first row
    MmrDecoder decoder(*tables, io, data_length, width);
    RowEnd end = RowEnd::done;
    std::uint32_t row = 0;
    for (; row < height && end == RowEnd::done; ++row) {
        end = decoder.decode_row(reference, current);
        if (end == RowEnd::done) {
            render_row(jbf2_bitmap_line(bitmap, row), current, width);
            end_list(current, width);
            std::swap(reference, current);
        }
    }
    decoder.settle();
    if (end == RowEnd::unknown_mode) {
        jbf2_error_set(owner, JBF2_ERROR_UNKNOWN_MMR_MODE);
    } else if (end == RowEnd::done && data_length == unknown_length) {
        if (!decoder.take_eofb()) {
            jbf2_error_set(owner, JBF2_ERROR_MMR_LACKS_EOF);
        }
    }
    decoder.give_back();
    jbf2_free(reference.at);
    jbf2_free(current.at);
}
