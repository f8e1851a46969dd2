// Symbol dictionaries for test streams: T.88 6.5 in reverse.

#include <algorithm>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_arith.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_g4.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_encoder.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_text_encoder.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_text_encoder_internal.h"

using qvccitt_testing::BitPage;

namespace {

using Classes = std::vector<std::vector<std::size_t>>;

// Consecutive symbols of one height form a class.
Classes height_classes(const std::vector<Jbf2NewSymbol>& symbols) {
    // Only neighbours are compared: heights 6, 6, 7, 6 give three classes, {0, 1}, {2} and {3}. No
    // class is ever empty, which the users of front() rely on.
    Classes classes;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (classes.empty() ||
            symbols[classes.back().front()].bitmap.height != symbols[i].bitmap.height) {
            classes.emplace_back();
        }
        classes.back().push_back(i);
    }
    return classes;
}

std::vector<bool> export_flags(const Jbf2DictionaryParams& p, std::size_t inputs,
                               std::size_t total) {
    if (!p.exported.empty()) {
        return p.exported;
    }
    // By default the inputs are withheld and the new symbols exported: 2 inputs and 3 new symbols
    // give false, false, true, true, true.
    std::vector<bool> flags(total, true);
    std::fill(flags.begin(), flags.begin() + static_cast<std::ptrdiff_t>(inputs), false);
    return flags;
}

// Alternating runs, not exported first.
std::vector<std::int32_t> export_runs(const std::vector<bool>& flags) {
    std::vector<std::int32_t> runs;
    bool state = false;
    std::size_t i = 0;
    // Two false flags followed by three true ones give 2, 3. If the first flag is true the first
    // run is 0, as with six new symbols and no inputs: 0, 6. Later runs are at least 1, because a
    // run ends only at a flag of the other state, so the loop always advances.
    while (i < flags.size()) {
        std::int32_t run = 0;
        for (; i < flags.size() && flags[i] == state; ++i) {
            ++run;
        }
        runs.push_back(run);
        state = !state;
    }
    return runs;
}

// An aggregate symbol is coded as a small text region of exactly the symbol's size, with
// refinement switched on and the dictionary's own coding choices carried over.
Jbf2TextParams aggregate_params(const Jbf2DictionaryParams& p, const BitPage& bitmap) {
    Jbf2TextParams t{bitmap.width, bitmap.height};
    t.huffman = p.huffman;
    t.refine = true;
    t.rtemplate = p.rtemplate;
    return t;
}

// Writes each value either with a standard Huffman table into bits or with an integer context into
// mq. It holds references, so the parameters, the symbol list and the encoder must outlive it. In
// Huffman mode mq is still used, for refinement bitmaps.
struct DictionaryCoder {
    const Jbf2DictionaryParams& p;
    const std::vector<BitPage>& working;
    Jbf2MqEncoder& mq;
    Jbf2BitWriter bits;
    std::uint32_t id_bits;  // fixed-length codes (Huffman) or IAID length

    void height(std::int32_t delta) {
        p.huffman ? bits.put_value(jbf2_testing::standard(4), delta)
                  : mq.encode_integer(delta, JBF2_ARITH_IADH);
    }
    void width(std::int32_t delta) {
        p.huffman ? bits.put_value(jbf2_testing::standard(2), delta)
                  : mq.encode_integer(delta, JBF2_ARITH_IADW);
    }
    // The out-of-band value takes the place of a width difference, which is how a decoder learns
    // that the height class has no further symbol.
    void end_of_class() {
        p.huffman ? bits.put_oob(jbf2_testing::standard(2)) : mq.encode_oob(JBF2_ARITH_IADW);
    }
    void count(std::int32_t value) {
        p.huffman ? bits.put_value(jbf2_testing::standard(1), value)
                  : mq.encode_integer(value, JBF2_ARITH_IAAI);
    }
    void run(std::int32_t value) {
        p.huffman ? bits.put_value(jbf2_testing::standard(1), value)
                  : mq.encode_integer(value, JBF2_ARITH_IAEX);
    }

    // The reference is an index into working, inputs first. All new symbols are in that list from
    // the start, so at() does not catch a reference to a symbol that is coded later; the caller
    // must name an earlier one.
    void refinement(const Jbf2NewSymbol& s) {
        const std::array<std::int8_t, 4> rat = {-1, -1, -1, -1};
        const BitPage& reference = working.at(s.reference);
        if (!p.huffman) {
            mq.encode_id(s.reference, id_bits);
            mq.encode_integer(s.rdx, JBF2_ARITH_IARDX);
            mq.encode_integer(s.rdy, JBF2_ARITH_IARDY);
            jbf2_encode_refine_into(mq, s.bitmap, reference, s.rdx, s.rdy, p.rtemplate, rat);
            return;
        }
        bits.put(s.reference, id_bits);
        bits.put_value(jbf2_testing::standard(15), s.rdx);
        bits.put_value(jbf2_testing::standard(15), s.rdy);
        // The byte count stands in front of the refinement data, so the bitmap is coded and
        // finished separately before its size can be written.
        mq.restart();
        jbf2_encode_refine_into(mq, s.bitmap, reference, s.rdx, s.rdy, p.rtemplate, rat);
        const std::vector<std::uint8_t> coded = mq.finish();
        bits.put_value(jbf2_testing::standard(1), static_cast<std::int32_t>(coded.size()));
        bits.append(coded);
    }

    void symbol(const Jbf2NewSymbol& s) {
        if (!p.refagg) {
            jbf2_encode_generic_into(mq, s.bitmap, p.sdtemplate, jbf2_nominal_at(p.sdtemplate));
            return;
        }
        // A count of 1 tells the decoder to expect this short form instead of a text region, so an
        // aggregate should have more than one part.
        if (s.kind == Jbf2NewSymbol::refine) {
            count(1);
            refinement(s);
            return;
        }
        count(static_cast<std::int32_t>(s.parts.size()));
        const Jbf2TextParams t = aggregate_params(p, s.bitmap);
        if (p.huffman) {
            jbf2_testing::HuffmanCoder coder(bits, mq, jbf2_testing::standard(8), id_bits);
            jbf2_testing::encode_instances(coder, t, working, s.parts);
        } else {
            jbf2_testing::ArithCoder coder(mq, id_bits);
            jbf2_testing::encode_instances(coder, t, working, s.parts);
        }
    }

    // A Huffman class without refinement: one collective bitmap, MMR or plain rows.
    void collective(const std::vector<Jbf2NewSymbol>& symbols,
                    const std::vector<std::size_t>& members) {
        std::uint32_t total = 0;
        for (const std::size_t i : members) {
            total += symbols[i].bitmap.width;
        }
        // The class becomes one wide bitmap with its symbols side by side. Widths 4 and 5 give 9
        // columns, and the second symbol starts at x0 = 4; the decoder splits them again by the
        // widths already sent.
        BitPage all = qvccitt_testing::blank_page(total, symbols[members.front()].bitmap.height);
        std::uint32_t x0 = 0;
        for (const std::size_t i : members) {
            const BitPage& b = symbols[i].bitmap;
            for (std::uint32_t y = 0; y < b.height; ++y) {
                for (std::uint32_t x = 0; x < b.width; ++x) {
                    // Pixels are stored from the high bit down: x = 10 is in byte 1, shifted right
                    // by 5.
                    if (((b.row(y)[x / 8] >> (7 - x % 8)) & 1U) != 0) {
                        all.set(x0 + x, y);
                    }
                }
            }
            x0 += b.width;
        }
        if (p.mmr) {
            const std::vector<std::uint8_t> coded = jbf2_g4_strip(all);
            bits.put_value(jbf2_testing::standard(1), static_cast<std::int32_t>(coded.size()));
            bits.append(coded);
        } else {
            // A size of 0 marks uncoded rows, whose length the decoder works out from the total
            // width and the height.
            bits.put_value(jbf2_testing::standard(1), 0);
            bits.append(all.rows);
        }
    }
};

std::vector<std::uint8_t> header(const Jbf2DictionaryParams& p, std::uint32_t exports,
                                 std::uint32_t new_symbols) {
    std::vector<std::uint8_t> out;
    // The shifts bind tighter than the ors. Huffman with refinement and rtemplate 1 gives 0x1003,
    // written high byte first as 0x10, 0x03.
    const std::uint32_t flags =
        (p.huffman ? 1U : 0U) | (p.refagg ? 2U : 0U) | (p.context_used ? 0x100U : 0U) |
        (p.context_retained ? 0x200U : 0U) | p.sdtemplate << 10 | (p.rtemplate != 0 ? 0x1000U : 0U);
    out.push_back(static_cast<std::uint8_t>(flags >> 8));
    out.push_back(static_cast<std::uint8_t>(flags));
    if (!p.huffman) {
        const Jbf2At at = jbf2_nominal_at(p.sdtemplate);
        out.insert(out.end(), at.begin(), at.begin() + (p.sdtemplate == 0 ? 8 : 2));
    }
    // These four bytes of -1 must agree with rat in refinement(), or the decoder would use other
    // template pixels than the encoder did.
    if (p.refagg && p.rtemplate == 0) {
        out.insert(out.end(), 4, static_cast<std::uint8_t>(-1));
    }
    jbf2_put32(out, exports);
    jbf2_put32(out, new_symbols);
    return out;
}

}  // namespace

Jbf2Dictionary jbf2_symbol_dictionary(const Jbf2DictionaryParams& p,
                                      const std::vector<BitPage>& inputs,
                                      const std::vector<Jbf2NewSymbol>& symbols,
                                      const Jbf2MqEncoder* previous) {
    // Inputs come first and new symbols follow in coding order; the position in this list is the
    // symbol's number in references and export flags.
    std::vector<BitPage> working = inputs;
    for (const Jbf2NewSymbol& s : symbols) {
        working.push_back(s.bitmap);
    }
    const std::vector<bool> flags = export_flags(p, inputs.size(), working.size());
    Jbf2Dictionary out;
    out.data = header(p, static_cast<std::uint32_t>(std::count(flags.begin(), flags.end(), true)),
                      static_cast<std::uint32_t>(symbols.size()));
    // Contexts have to be taken over before the first value is coded, since every coded value
    // changes them.
    if (p.context_used && previous != nullptr) {
        out.encoder.adopt_contexts(*previous);
    }
    // Numbers must cover inputs and new symbols together: six symbols need 3 bits. A single symbol
    // needs 0, which Huffman mode raises to 1.
    const std::uint32_t id_bits =
        p.huffman ? std::max<std::uint32_t>(1, jbf2_testing::ceil_log2(working.size()))
                  : jbf2_testing::ceil_log2(working.size());
    DictionaryCoder coder{p, working, out.encoder, {}, id_bits};
    std::uint32_t height = 0;
    for (const std::vector<std::size_t>& members : height_classes(symbols)) {
        // Heights are sent as differences: 6, 7, 8 become 6, 1, 1. A smaller value wraps in the
        // unsigned subtraction and the cast turns it into the negative difference.
        coder.height(static_cast<std::int32_t>(symbols[members.front()].bitmap.height - height));
        height = symbols[members.front()].bitmap.height;
        // Width differences start again from 0 in each class, so widths 6, 7 are sent as 6, 1
        // whatever the class before ended with.
        std::uint32_t width = 0;
        for (const std::size_t i : members) {
            coder.width(static_cast<std::int32_t>(symbols[i].bitmap.width - width));
            width = symbols[i].bitmap.width;
            // In Huffman mode without refinement only the widths are sent here; the pixels follow
            // as one bitmap after the end of the class.
            if (p.refagg || !p.huffman) {
                coder.symbol(symbols[i]);
            }
        }
        coder.end_of_class();
        if (!p.refagg && p.huffman) {
            coder.collective(symbols, members);
        }
    }
    // Runs given in the parameters replace the computed ones, so a test can write a list that does
    // not fit the flags.
    for (const std::int32_t run : p.runs.empty() ? export_runs(flags) : p.runs) {
        coder.run(run);
    }
    // In Huffman mode any arithmetic data was already appended to bits, so just one of the two
    // writers is finished here. The encoder is returned with the data, and a later dictionary can
    // adopt its contexts.
    const std::vector<std::uint8_t> coded = p.huffman ? coder.bits.finish() : out.encoder.finish();
    out.data.insert(out.data.end(), coded.begin(), coded.end());
    return out;
}
