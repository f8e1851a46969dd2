#include "kel/src/core/QVCCITT/public/QVCCITT2DLineDecoder.h"

#include "kel/src/core/QVCCITT/source/QVCCITTRunPairs.h"

namespace {

constexpr std::int32_t mode_end_value = -9998;

bool is_vertical(std::int32_t m) { return m >= -3 && m <= 3; }

}  // namespace

// For the 7 bits a vertical code was read from, the vertical code after it when those bits
// hold it whole: the short codes of dithered pages cost one look-up for two.
class QVCCITT2DLineDecoder::VerticalPairs {
public:
    static constexpr std::int32_t mode_width = 7;

    struct Next {
        std::int8_t mode = 0;
        std::uint8_t length = 0;  // 0: no whole vertical code follows
    };

    // Empty unless the table has the width of the library's own.
    explicit VerticalPairs(const QVHuffmanDecoder::Lookup& modes) {
        if (modes.width != mode_width) {
            return;
        }
        constexpr std::uint32_t mask = (1u << mode_width) - 1;
        for (std::uint32_t bits = 0; bits <= mask; ++bits) {
            const QVHuffmanLUT4Decoder::Entry first = modes.entries[bits];
            if (first.length <= 0 || first.length > mode_width || !is_vertical(first.value)) {
                continue;
            }
            const QVHuffmanLUT4Decoder::Entry second = modes.entries[(bits << first.length) & mask];
            if (second.length > 0 && second.length <= mode_width - first.length &&
                is_vertical(second.value)) {
                next_[bits] = {static_cast<std::int8_t>(second.value),
                               static_cast<std::uint8_t>(second.length)};
            }
        }
    }

    Next after(std::int32_t bits) const { return next_[bits & ((1 << mode_width) - 1)]; }

private:
    Next next_[1u << mode_width];
};

// Built once for the process from the first decoder's table (every mode table holds the same
// codes).
const QVCCITT2DLineDecoder::VerticalPairs& QVCCITT2DLineDecoder::vertical_pairs(
    const QVHuffmanDecoder::Lookup& modes) {
    static const VerticalPairs pairs(modes);
    return pairs;
}

// The reference line's changes in order: change 2i is the first pixel of run i (white to
// black), change 2i + 1 its last + 1 in 32 bits (black to white, so an empty run at 0 changes
// back at 0); the end pair stops every search. The changes of a reference never go back (it is
// a line this decoder or the one-dimensional one accepted) and a0 never goes back within a
// line, so the search only moves on: next is the first change above the last a0 asked for.
class QVCCITT2DLineDecoder::ReferenceChanges {
public:
    ReferenceChanges(const std::uint32_t* values, std::uint32_t width)
        : values_(values), width_(width) {}

    // b1: the first change above a0 to a0's opposite colour (a run's first pixel when a0 is
    // white), the width when there is none.
    std::int64_t b1(std::int64_t a0, bool white) {
        std::int64_t next_change;
        while ((next_change = change(next_)) <= a0) {  // the end pair's 0xFFFFFFFF is above
            ++next_;                                   // every a0
        }
        if ((next_ & 1u) == (white ? 0u : 1u)) {
            // A change of the colour sought: the search stops at an odd one only below the
            // end pair, and the end pair's even one stands for the width.
            b1_ = next_;
            return next_change < width_ ? next_change : width_;
        }
        b1_ = next_ + 1;
        return at(b1_);
    }
    // b2: the change after the last b1.
    std::int64_t b2() const { return past_end(b1_) ? width_ : at(b1_ + 1); }
    // Where a pass code takes a0: b2 of a0.
    std::int64_t pass(std::int64_t a0, bool white) {
        b1(a0, white);
        return b2();
    }

private:
    std::int64_t change(std::uint32_t k) const {
        return static_cast<std::uint32_t>(values_[k] + (k & 1u));
    }
    bool past_end(std::uint32_t k) const { return values_[k & ~1u] == qvrle_eol; }
    std::int64_t at(std::uint32_t k) const { return past_end(k) ? width_ : change(k); }

    const std::uint32_t* values_;
    std::int64_t width_;
    std::uint32_t next_ = 0;
    std::uint32_t b1_ = 0;
};

// The runs as coded, one pair each, empty ones too: the first pixel and the last + AfterLast
// (with 0 the last pixel itself, first - 1 in 32 bits for an empty run; with 1 the change back
// to white), counted in a local and stored in the line when it ends.
template <std::uint32_t AfterLast>
struct QVCCITT2DLineDecoder::CodedWriter {
    explicit CodedWriter(QVRLELine& line)
        : line(line), values(line.values), last_pair(std::int64_t{line.capacity} - 4) {}
    ~CodedWriter() { line.count = count; }
    CodedWriter(const CodedWriter&) = delete;
    CodedWriter& operator=(const CodedWriter&) = delete;

    // False when the line has no room for the run and the line's end.
    bool append(std::int64_t first, std::int64_t last) {
        if (std::int64_t{count} > last_pair) {
            return false;
        }
        values[count] = static_cast<std::uint32_t>(first);
        values[count + 1] = static_cast<std::uint32_t>(last + AfterLast);
        count += 2;
        return true;
    }

    QVRLELine& line;
    std::uint32_t* values;
    std::int64_t last_pair;  // the last count at which a run and the end still fit
    std::uint32_t count = 0;
};

// The reference held as its changes, each at its own place (the change at k is values[k]); the
// width twice after the last one stops every search, as a0 stays below the width while codes
// are read, and stands for "none" as b1 and b2. Such a reference is a line this decoder
// accepted: its changes never go back and never pass the width. a0 never goes back within a
// line, so the search only moves on: next is the first change above the last a0 asked for.
class QVCCITT2DLineDecoder::ReferenceEdges {
public:
    ReferenceEdges(const std::uint32_t* values, std::uint32_t width)
        : values_(values), width_(width) {}

    // b1: the first change above a0 to a0's opposite colour (a run's first pixel, at an even
    // place, when a0 is white); it is the first change above a0 or the one after it.
    std::int64_t b1(std::int64_t a0, bool white) {
        while (std::int64_t{values_[next_]} <= a0) {
            ++next_;
        }
        return values_[of_colour(white)];
    }
    // Where a pass code takes a0: b2 of a0, the change after b1 (none after a b1 at the width).
    std::int64_t pass(std::int64_t a0, bool white) {
        if (b1(a0, white) >= width_) {
            return width_;
        }
        return values_[of_colour(white) + 1];
    }

private:
    // The first place from next on that holds a change to the colour a0 lacks.
    std::uint32_t of_colour(bool white) const { return white ? (next_ + 1) & ~1u : next_ | 1u; }

    const std::uint32_t* values_;
    std::int64_t width_;
    std::uint32_t next_ = 0;
};

// A reference of a caller's QVCCITTCPList, the line's runs kept as runs and ended with the end
// pair. The list may hold anything, so that a1 is checked on the side its code moves to.
struct QVCCITT2DLineDecoder::RunReference {
    using Changes = ReferenceChanges;
    using Coded = CodedWriter<0>;
    static bool outside(std::int64_t a1, std::int32_t m, std::int64_t a0, std::int64_t width) {
        return (m > 0 && a1 > width) || (m < 0 && (a1 < a0 || a1 < 0));
    }
    static void end(QVRLELine& changes, std::uint32_t /*width*/) { qvccitt_end_line(changes); }
};

// A reference of changes, the line's changes kept as changes and ended with the width twice.
// b1 lies above a0 and at most at the width, so that a1 lies in [a0, width] unless its code
// took it past one of them, whichever its direction.
struct QVCCITT2DLineDecoder::EdgeReference {
    using Changes = ReferenceEdges;
    using Coded = CodedWriter<1>;
    static bool outside(std::int64_t a1, std::int32_t /*m*/, std::int64_t a0,
                        std::int64_t width) {
        return static_cast<std::uint64_t>(a1) > static_cast<std::uint64_t>(width) || a1 < a0;
    }
    static void end(QVRLELine& changes, std::uint32_t width) { changes.append(width, width); }
};

// One line's decoding: where it stands (a0, where the pending black run began),
// the bit reader, the runs written, the reference and the decoders' last codes, all locals of
// one function once inlined, so that the compiler keeps them in registers or its own stack.
template <class Writer, class Reference>
struct QVCCITT2DLineDecoder::Line {
    // Inlined, as everything of the line, so that its members can live in registers.
    template <class Target>
    [[gnu::always_inline]] Line(QVCCITT2DLineDecoder& decoder, Target& target,
                                const std::uint32_t* reference_values)
        : in(decoder.bits),
          out(target),
          coded(decoder.changes),
          reference(reference_values, decoder.width),
          mode(decoder.mode_decoder),
          // The tables' pairs from copies of the look-ups: an address of a member passed out of
          // line would keep every member of the line in memory.
          pairs(vertical_pairs(decoder.mode_decoder.lookup())),
          white_run(decoder.white_decoder),
          black_run(decoder.black_decoder),
          white_black(QVCCITTWhiteBlackPairs::of(decoder.white_decoder.lookup(),
                                                 decoder.black_decoder.lookup())),
          black_white(QVCCITTBlackWhitePairs::of(decoder.black_decoder.lookup(),
                                                 decoder.white_decoder.lookup())),
          width(decoder.width) {}

    // Mode codes until a0 reaches the width, the white run fills the line or a code fails
    // (failure then holds the line's code). The colour of a0 is where the code runs, not a
    // value it tests: a vertical code passes to the other colour's loop.
    [[gnu::always_inline]] void decode() {
        while (codes_of<true>() && codes_of<false>()) {
        }
    }

    // The codes while a0 has the colour White: true when a vertical code changed it.
    template <bool White>
    [[gnu::always_inline]] bool codes_of() {
        while (a0 < width) {
            const std::int32_t m = mode.read<qvccitt_mode_lookup_width>(in);
            if (is_vertical(m)) {
                if (!vertical<White>(m)) {
                    return false;
                }
                // A vertical code whole in the bits just read, where the next read would take
                // it without a refill: the colour comes back.
                const VerticalPairs::Next next = pairs.after(mode.code);
                if (next.length == 0 || a0 >= width || in.count < VerticalPairs::mode_width) {
                    return true;
                }
                mode.code = static_cast<std::int32_t>(in.peek(VerticalPairs::mode_width));
                mode.length = next.length;
                in.consume(next.length);
                if (!vertical<!White>(next.mode)) {
                    return false;
                }
                continue;
            }
            if (m == qvccitt_horizontal_value) {
                if (!horizontal<White>()) {
                    return false;
                }
            } else if (m == qvccitt_pass_value) {
                a0 = reference.pass(a0, White);
            } else {
                failure = m == mode_end_value ? -4 : mode.code == 0 ? -10 : -12;
                return false;
            }
        }
        return false;
    }

    template <bool White>
    [[gnu::always_inline]] bool vertical(std::int32_t m) {
        const std::int64_t a1 = reference.b1(a0, White) + m;
        if (Reference::outside(a1, m, a0, width)) {
            return fail();
        }
        if (White) {
            black_start = a1;
        } else if (!append(black_start, a1 - 1)) {
            return fail();
        }
        a0 = a1;
        return true;
    }

    // False when the line ends here (failure set when it is not the white run filling it).
    template <bool White>
    [[gnu::always_inline]] bool horizontal() {
        if (a0 < 0) {
            a0 = 0;
        }
        std::int32_t first;
        std::int32_t second;
        if constexpr (White) {
            read_runs(white_black, white_run, black_run, first, second);
        } else {
            read_runs(black_white, black_run, white_run, first, second);
        }
        if (first < 0 || second < 0) {
            return fail();
        }
        const std::int64_t a1 = a0 + first;
        const std::int64_t a2 = a1 + second;
        if (White && a1 >= width) {  // the white run fills the line; the black run is ignored
            return false;
        }
        if (a2 > width) {
            return fail();
        }
        // White: the black run a1..a2 - 1; black: the pending run up to a1 - 1, black again
        // from a2.
        if (!(White ? append(a1, a2 - 1) : append(black_start, a1 - 1))) {
            return fail();
        }
        a0 = a2;
        if (!White) {
            black_start = a2;
        }
        return true;
    }

    // The two runs of a horizontal code, one look-up for both where pairs has them; second
    // is not read when first fails.
    template <std::int32_t FirstWidth, std::int32_t SecondWidth>
    [[gnu::always_inline]] void read_runs(const QVCCITTRunPairs<FirstWidth, SecondWidth>& pairs,
                                          LastCode& first_run, LastCode& second_run,
                                          std::int32_t& first, std::int32_t& second) {
        const std::int32_t available = in.fill(FirstWidth);
        const auto pair = pairs.find(in, available);
        if (pair.length != 0) {
            pairs.take(in, pair, first_run, second_run);
            first = pair.first;
            second = pair.second;
            return;
        }
        first = first_run.read_run_filled<FirstWidth>(in, available);
        second = first < 0 ? -1 : second_run.read_run<SecondWidth>(in);
    }

    // The run as coded, and its pixels when it has any.
    [[gnu::always_inline]] bool append(std::int64_t first, std::int64_t last) {
        return coded.append(first, last) &&
               (first > last ||
                out.append(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)));
    }
    bool fail() {
        failure = -12;
        return false;
    }

    LineBits in;
    Writer out;
    typename Reference::Coded coded;
    typename Reference::Changes reference;
    LastCode mode;
    const VerticalPairs& pairs;
    LastCode white_run;
    LastCode black_run;
    const QVCCITTWhiteBlackPairs& white_black;
    const QVCCITTBlackWhitePairs& black_white;
    const std::int64_t width;
    std::int64_t a0 = -1;
    std::int64_t black_start = 0;
    std::int32_t failure = 1;
};

QVCCITT2DLineDecoder::QVCCITT2DLineDecoder(QVCCITTDecoder::BitsGettableBuffer& bits,
                                           std::uint32_t width, QVCCITTAllocator* allocator)
    : QVCCITTLineDecoder(bits, width, allocator),
      mode_decoder(&bits, qvccitt_mode_decoding_table(allocator), allocator, mode_end_value,
                   qvccitt_invalid_value),
      changes_buffer(qvccitt_allocate_run_buffer(allocator, qvccitt_reference_buffer_bytes(width))),
      changes(changes_buffer,
              changes_buffer == nullptr
                  ? 0
                  : static_cast<std::uint32_t>(qvccitt_reference_buffer_bytes(width) / 4)) {}

QVCCITT2DLineDecoder::~QVCCITT2DLineDecoder() { QVCCITTFree(allocator, changes_buffer); }

bool QVCCITT2DLineDecoder::decode_line(QVRLELine& line, QVCCITTCPList& list) {
    return decode_into<RunWriter, RunReference>(line, list.values);
}

bool QVCCITT2DLineDecoder::decode_line(QVCCITTRowWords& row, QVCCITTCPList& list) {
    return decode_into<RowWriter, RunReference>(row, list.values);
}

bool QVCCITT2DLineDecoder::decode_line_on_changes(QVRLELine& line,
                                                  const std::uint32_t* reference) {
    return decode_into<RunWriter, EdgeReference>(line, reference);
}

bool QVCCITT2DLineDecoder::decode_line_on_changes(QVCCITTRowWords& row,
                                                  const std::uint32_t* reference) {
    return decode_into<RowWriter, EdgeReference>(row, reference);
}

template <class Writer, class Reference, class Target>
bool QVCCITT2DLineDecoder::decode_into(Target& target, const std::uint32_t* reference) {
    std::int64_t a0 = -1;
    {
        Line<Writer, Reference> decoding(*this, target, reference);
        decoding.decode();
        a0 = decoding.a0;
        if (decoding.failure != 1) {
            status.code = decoding.failure;
        }
    }
    status.position = static_cast<std::int32_t>(a0 < 0 ? 0 : a0);
    if (status.code <= 0) {
        last_code_bits = mode_decoder.code;
        last_code_length = mode_decoder.length;
    }
    Reference::end(changes, width);
    return status.code > 0;
}
