#include "kel/src/core/QVCCITT/public/QVCCITTLineEncoder.h"

#include <algorithm>

#include "kel/src/core/QVCCITT/source/QVCCITTBufferedBits.h"

namespace {

using TableMaker = QVHuffmanTable* (*)(QVCCITTAllocator*);

// Built once for the process in default memory and shared, read only, by every encoder; in the
// allocator's memory only when that first one could not be had.
template <TableMaker make>
QVCCITTCodeTable shared(QVCCITTAllocator* allocator) {
    // The static is initialised once per table maker, so a failed first build is kept as null and
    // later calls build a table of their own.
    static const QVCCITTCodeTable table(nullptr, make(nullptr));
    if (table.get() != nullptr) {
        return table;
    }
    return QVCCITTCodeTable(allocator, make(allocator));
}

// Position of value in the table's value index, 0 when the index is too small.
std::uint32_t index_of(const QVCCITTCodeTable& table, std::uint32_t value) {
    if (table.get() == nullptr || table->value_index.size() <= value) {
        return 0;
    }
    return table->value_index[value];
}

constexpr std::uint32_t eol_code = 1;

}  // namespace

QVMHRunEncoder::QVMHRunEncoder(QVCCITTEncoder::BitsPuttableBuffer* bits,
                               const QVCCITTCodeTable& table, QVCCITTAllocator* allocator)
    : QVCCITTBase(allocator), bits(bits), table(table) {
    // Without codes the encoder keeps status -1 and none of the look-up members below are filled.
    if (table.get() == nullptr || table->codes.get() == nullptr || table->codes->empty()) {
        status.code = -1;
        return;
    }
    index_2560 = index_of(table, 2560);
    codes_ = table->codes->data();
    value_index_ = table->value_index.data();
    index_size_ = static_cast<std::uint32_t>(table->value_index.size());
    for (std::uint32_t run = 0; run < 64; ++run) {
        terminating_[run] = {code_of(run).code, code_of(run).length};
    }
    // Multiples of 64 from 64 to 2496 sit at makeup_[run / 64]; slot 0 stays unused, and 2560 is
    // reached through index_2560 instead.
    for (std::uint32_t k = 1; k < 40; ++k) {
        makeup_[k] = {code_of(64 * k).code, code_of(64 * k).length};
    }
}

QVMRModeEncoder::QVMRModeEncoder(QVCCITTEncoder::BitsPuttableBuffer* bits,
                                 const QVCCITTCodeTable& table, QVCCITTAllocator* allocator)
    : QVCCITTBase(allocator), bits(bits), table(table) {
    if (table.get() != nullptr && table->codes.get() != nullptr) {
        codes_ = table->codes->data();
        code_count_ = static_cast<std::uint32_t>(table->codes->size());
    }
}

QVCCITTLineEncoder::QVCCITTLineEncoder(QVCCITTEncoder::BitsPuttableBuffer* bits,
                                       std::uint32_t width, QVCCITTAllocator* allocator)
    : QVCCITTBase(allocator),
      bits(bits),
      width(width),
      white_encoder(bits, shared<&QVCCITTTables::mh_white_table>(allocator), allocator),
      black_encoder(bits, shared<&QVCCITTTables::mh_black_table>(allocator), allocator) {}

bool QVCCITTLineEncoder::put_eol_code() {
    // Twelve bits holding the value 1: eleven zeros, then a one.
    if (!bits->put_bits(12, eol_code)) {
        status.code = -4;
        return false;
    }
    return true;
}

bool QVCCITT1DLineEncoder::put_eol() { return put_eol_code(); }

bool QVCCITT1DLineEncoder::put_rtc() {
    for (int i = 0; i < 6; ++i) {
        if (!put_eol()) {
            return false;
        }
    }
    return true;
}

namespace {

// The codes of a line's runs gathered for a few large writes.
struct BufferedRuns {
    BufferedRuns(QVCCITTEncoder::BitsPuttableBuffer& bits, const QVMHRunEncoder& white,
                 const QVMHRunEncoder& black)
        : bits(bits), white(white), black(black) {}

    struct Put {
        // Reports success for every code, because a refusal by the stream shows up only when the
        // buffer is finished.
        [[gnu::always_inline]] bool operator()(std::uint32_t length, std::uint32_t code) const {
            bits.put(length, code);
            return true;
        }
        QVCCITTBufferedBits& bits;
    };

    [[gnu::always_inline]] bool pair(std::uint32_t white_run, std::uint32_t black_run) {
        return last_white(white_run) && black.for_codes(black_run, Put{bits});
    }
    [[gnu::always_inline]] bool last_white(std::uint32_t white_run) {
        return white.for_codes(white_run, Put{bits});
    }

    QVCCITTBufferedBits bits;
    const QVMHRunEncoder& white;
    const QVMHRunEncoder& black;
};

// Takes the given number of bytes, then refuses every one.
class TakesOnly : public QVCCITTEncoder::DataOutStream {
public:
    // Replays a refusal without touching the real stream. With 3 bytes left, a write of 8 takes 3
    // and the next one takes 0.
    explicit TakesOnly(std::size_t left) : left_(left) {}
    bool put(unsigned char /*byte*/) override {
        if (left_ == 0) {
            return false;
        }
        --left_;
        return true;
    }
    std::size_t write(const unsigned char* /*bytes*/, std::size_t n) override {
        const std::size_t taken = std::min(n, left_);
        left_ -= taken;
        return taken;
    }

private:
    std::size_t left_;
};

}  // namespace

// Every code through the run encoders and the writer, as they report a refused byte.
struct QVCCITT1DLineEncoder::CodeByCode {
    bool pair(std::uint32_t white_run, std::uint32_t black_run) {
        return encoder.put_runs(white_run, black_run);
    }
    bool last_white(std::uint32_t white_run) {
        return encoder.put_run(encoder.white_encoder, white_run);
    }

    QVCCITT1DLineEncoder& encoder;
};

// Walks the (first, last) pairs of black pixels up to qvrle_eol, with p as the pixel after the
// last black run. For width 20 and runs 3-5 and 10-10 it sends pair(3, 3), pair(4, 1) and
// last_white(9). A line that starts black gets a white run of 0, and one that ends black gets no
// closing white run.
template <class Out>
bool QVCCITT1DLineEncoder::code_line(const QVRLELine& line, Out& out) {
    const std::uint32_t* v = line.values;
    std::uint32_t p = 0;
    for (std::uint32_t i = line.read_index; v[i] != qvrle_eol; i += 2) {
        if (!out.pair(v[i] - p, v[i + 1] + 1 - v[i])) {
            return false;
        }
        p = v[i + 1] + 1;
    }
    return p >= width || out.last_white(width - p);
}

bool QVCCITT1DLineEncoder::encode_line(QVRLELine& line) {
    // Taken before the buffer starts on the bits, since a replay must begin from the same partly
    // filled byte.
    const std::uint8_t pending = bits->pending;
    const std::int32_t count = bits->count;
    BufferedRuns out(*bits, white_encoder, black_encoder);
    code_line(line, out);
    // finish() decides the result; code_line's own return value is not used here.
    return out.bits.finish() || refuse_code_by_code(line, pending, count, out.bits.taken());
}

// Codes the line again from the saved bit state into a sink that accepts as many bytes as the real
// stream took, so the refusal falls on the same byte and leaves the status and pending bits of
// code-by-code writing. The real stream gets no byte twice, and its pointer is put back before
// returning.
bool QVCCITT1DLineEncoder::refuse_code_by_code(const QVRLELine& line, std::uint8_t pending,
                                               std::int32_t count, std::size_t taken) {
    TakesOnly sink(taken);
    QVCCITTEncoder::DataOutStream* const stream = bits->stream;
    bits->stream = &sink;
    bits->pending = pending;
    bits->count = count;
    CodeByCode out{*this};
    const bool ok = code_line(line, out);
    bits->stream = stream;
    return ok;
}

bool QVCCITT1DLineEncoder::put_runs(std::uint32_t white, std::uint32_t black) {
    std::uint32_t white_code = 0;
    std::uint32_t white_length = 0;
    std::uint32_t black_code = 0;
    std::uint32_t black_length = 0;
    // Two short codes that fit 32 bits go out in one write, white in the high bits: lengths 4 and
    // 2 make one 6-bit put with the white code shifted left by 2. Nothing has been written when
    // this test fails, so the fallback can start with the white run.
    if (white_encoder.short_code(white, white_code, white_length) &&
        black_encoder.short_code(black, black_code, black_length) &&
        white_length + black_length <= 32) {
        if (!bits->put_bits(static_cast<std::int32_t>(white_length + black_length),
                            white_code << black_length | black_code)) {
            status.code = -4;
            return false;
        }
        return true;
    }
    return put_run(white_encoder, white) && put_run(black_encoder, black);
}

QVCCITT2DLineEncoder::QVCCITT2DLineEncoder(QVCCITTEncoder::BitsPuttableBuffer* bits,
                                           std::uint32_t width, QVCCITTAllocator* allocator)
    : QVCCITTLineEncoder(bits, width, allocator),
      mode_encoder(bits, shared<&QVCCITTTables::mr_mode_table>(allocator), allocator) {
    // Looked up once here; the vertical modes need no look-up because encode_line computes their
    // index.
    pass_index = index_of(mode_encoder.table, qvccitt_pass_value);
    horizontal_index = index_of(mode_encoder.table, qvccitt_horizontal_value);
}

// The end-of-line code is followed by a tag bit, where 0 announces a two-dimensionally coded line.
bool QVCCITT2DLineEncoder::put_eol() { return put_eol_code() && bits->put_bit(0); }

bool QVCCITT2DLineEncoder::put_mode(std::uint32_t index) {
    if (mode_encoder.encode_by_index(index)) {
        return true;
    }
    status.code = mode_encoder.status.code;
    return false;
}

// Codes the line by its changing elements: a0 is the position reached, a1 and a2 the next two
// changes on this line, b1 and b2 those on the reference line. Each pass of the loop writes one
// mode and moves a0 forward, until a0 reaches the width.
bool QVCCITT2DLineEncoder::encode_line(QVRLELine& line, QVCCITTCPList& list) {
    const std::uint32_t* v = line.values;
    const std::int64_t w = width;
    // Start of the run at value index i, or the width past the last run.
    const auto start_at = [&](std::uint32_t i) -> std::int64_t {
        return v[i] == qvrle_eol ? w : std::int64_t{v[i]};
    };
    std::uint32_t run = line.read_index;  // the next run (white) or the current one (black)
    // Starts one pixel before the line, so that a change at column 0 still lies to the right of
    // a0.
    std::int64_t a0 = -1;
    bool white = true;
    while (a0 < w) {
        // In white, a1 and a2 are the start and end of the next black run; in black, the end of
        // the current run and the start of the one after it. Past the last run both become the
        // width, without reading beyond the terminator.
        const std::int64_t a1 = white ? start_at(run) : std::int64_t{v[run + 1]} + 1;
        const std::int64_t a2 =
            white ? (v[run] == qvrle_eol ? w : std::int64_t{v[run + 1]} + 1) : start_at(run + 2);
        const std::int64_t b1 =
            white ? list.search_next_black_cp(a0) : list.search_next_white_cp(a0);
        // These calls take no position, so they must follow the search that found b1.
        const std::int64_t b2 = white ? list.white_cp_after_black() : list.black_cp_after_white();
        if (b2 < a1) {
            if (!put_mode(pass_index)) {
                return false;
            }
            // Pass mode keeps the colour and the run, because a1 has not been reached yet.
            a0 = b2;
        } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
            // Differences -3 to 3 map to table indexes 0 to 6: a1 = 10 and b1 = 12 give index 1.
            // The mode table must keep its vertical codes in that order.
            if (!put_mode(static_cast<std::uint32_t>(a1 - b1 + 3))) {
                return false;
            }
            a0 = a1;
            // Going from white to black enters the run already pointed at; going from black to
            // white leaves it, so the index moves to the next pair.
            run += white ? 0 : 2;
            white = !white;
        } else {
            // The first run of a line counts from column 0, not from -1: a0 = -1, a1 = 5 and a2 =
            // 8 code runs of 5 and 3.
            const auto first = static_cast<std::uint32_t>(a1 - std::max<std::int64_t>(a0, 0));
            const auto second = static_cast<std::uint32_t>(a2 - a1);
            if (!put_mode(horizontal_index) ||
                !put_run(white ? white_encoder : black_encoder, first) ||
                !put_run(white ? black_encoder : white_encoder, second)) {
                return false;
            }
            a0 = a2;
            // Two changes are consumed, so the colour stays the same while the index moves on by
            // one run.
            run += 2;
        }
    }
    return true;
}
