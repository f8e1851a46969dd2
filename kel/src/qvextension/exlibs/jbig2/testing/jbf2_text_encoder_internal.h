/*
 * Writes the placed symbols of text regions and aggregate symbols in either entropy coding. The
 * instance loop talks only to Coder, whose Huffman form turns values into table codes or plain
 * bits and whose arithmetic form turns them into MQ integers. Both forms take the size changes and
 * reference offsets of refined symbols from deltas_of, so the coded values agree with the offsets
 * the refinement coder uses. They hold references to the caller's bit writer and encoder, which
 * gather the output and must outlive them.
 */
#pragma once

// The instance coder shared by text regions and aggregate symbols of the test encoder.

#include <array>
#include <cstdint>
#include <vector>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_arith.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_encoder.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_text_encoder.h"

namespace jbf2_testing {

using qvccitt_testing::BitPage;

// Standard table B.b.
inline const JBF2Table* standard(std::uint32_t b) { return jbf2_table_get_standard(b - 1); }

// Smallest bits with 2^bits >= n: 5 gives 3, 4 gives 2, and both 0 and 1 give 0. n must not exceed
// the highest power of two a size_t holds, or the shift would run past its width.
inline std::uint32_t ceil_log2(std::size_t n) {
    std::uint32_t bits = 0;
    while ((std::size_t{1} << bits) < n) {
        ++bits;
    }
    return bits;
}

// Where the instance values go: Huffman bits or the MQ coder.
struct Coder {
    virtual ~Coder() = default;
    virtual void dt(std::int32_t v) = 0;
    virtual void fs(std::int32_t v) = 0;
    virtual void ds(std::int32_t v) = 0;
    // Ends a strip: the out-of-band value stands where the next instance's DS would be.
    virtual void ds_oob() = 0;
    virtual void curt(std::uint32_t v, std::uint32_t bits) = 0;
    virtual void id(std::uint32_t v) = 0;
    virtual void ri(std::uint32_t v) = 0;
    virtual void refinement(const Jbf2TextInstance& i, const BitPage& symbol,
                            std::uint32_t rtemplate, const std::array<std::int8_t, 4>& rat) = 0;
};

struct Deltas {
    std::int32_t dw, dh, dx, dy;
};

// The shift halves toward minus infinity, as T.88's floor does: dw = -3 gives -2, where a division
// would give -1, and with rdx = 1 the offset dx becomes -1.
inline Deltas deltas_of(const Jbf2TextInstance& i, const BitPage& symbol) {
    const auto dw =
        static_cast<std::int32_t>(i.refined.width) - static_cast<std::int32_t>(symbol.width);
    const auto dh =
        static_cast<std::int32_t>(i.refined.height) - static_cast<std::int32_t>(symbol.height);
    return {dw, dh, (dw >> 1) + i.rdx, (dh >> 1) + i.rdy};
}

struct HuffmanCoder : Coder {
    Jbf2BitWriter& bits;
    Jbf2MqEncoder& mq;  // contexts of the refinements
    const JBF2Table* ds_table;
    std::uint32_t id_bits;

    HuffmanCoder(Jbf2BitWriter& b, Jbf2MqEncoder& m, const JBF2Table* ds, std::uint32_t ids)
        : bits(b), mq(m), ds_table(ds), id_bits(ids) {}
    void dt(std::int32_t v) override { bits.put_value(standard(11), v); }
    void fs(std::int32_t v) override { bits.put_value(standard(6), v); }
    void ds(std::int32_t v) override { bits.put_value(ds_table, v); }
    void ds_oob() override { bits.put_oob(ds_table); }
    void curt(std::uint32_t v, std::uint32_t n) override { bits.put(v, n); }
    void id(std::uint32_t v) override { bits.put(v, id_bits); }
    void ri(std::uint32_t v) override { bits.put(v, 1); }
    void refinement(const Jbf2TextInstance& i, const BitPage& symbol, std::uint32_t rtemplate,
                    const std::array<std::int8_t, 4>& rat) override {
        const Deltas d = deltas_of(i, symbol);
        // The plain rdx and rdy are coded, not dx and dy, because the decoder adds half the size
        // change itself.
        for (const std::int32_t v : {d.dw, d.dh, i.rdx, i.rdy}) {
            bits.put_value(standard(15), v);
        }
        // The bitmap is coded into a byte run of its own first, since its length has to stand
        // before it in the bit stream.
        mq.restart();
        jbf2_encode_refine_into(mq, i.refined, symbol, d.dx, d.dy, rtemplate, rat);
        const std::vector<std::uint8_t> coded = mq.finish();
        bits.put_value(standard(1), static_cast<std::int32_t>(coded.size()));
        bits.append(coded);
    }
};

struct ArithCoder : Coder {
    Jbf2MqEncoder& mq;
    std::uint32_t id_bits;

    ArithCoder(Jbf2MqEncoder& m, std::uint32_t ids) : mq(m), id_bits(ids) {}
    void dt(std::int32_t v) override { mq.encode_integer(v, JBF2_ARITH_IADT); }
    void fs(std::int32_t v) override { mq.encode_integer(v, JBF2_ARITH_IAFS); }
    void ds(std::int32_t v) override { mq.encode_integer(v, JBF2_ARITH_IADS); }
    void ds_oob() override { mq.encode_oob(JBF2_ARITH_IADS); }
    void curt(std::uint32_t v, std::uint32_t n) override {
        // A width of 0 means the value is implied; coding a zero here would put an integer in the
        // stream that the decoder does not read.
        if (n != 0) {
            mq.encode_integer(static_cast<std::int32_t>(v), JBF2_ARITH_IAIT);
        }
    }
    void id(std::uint32_t v) override { mq.encode_id(v, id_bits); }
    void ri(std::uint32_t v) override {
        mq.encode_integer(static_cast<std::int32_t>(v), JBF2_ARITH_IARI);
    }
    void refinement(const Jbf2TextInstance& i, const BitPage& symbol, std::uint32_t rtemplate,
                    const std::array<std::int8_t, 4>& rat) override {
        const Deltas d = deltas_of(i, symbol);
        mq.encode_integer(d.dw, JBF2_ARITH_IARDW);
        mq.encode_integer(d.dh, JBF2_ARITH_IARDH);
        mq.encode_integer(i.rdx, JBF2_ARITH_IARDX);
        mq.encode_integer(i.rdy, JBF2_ARITH_IARDY);
        // Unlike the Huffman form, there is no restart and no byte count: the bitmap continues the
        // same MQ run as the integers.
        jbf2_encode_refine_into(mq, i.refined, symbol, d.dx, d.dy, rtemplate, rat);
    }
};

// The strips and instances of a text region (T.88 6.4.5 in reverse).
void encode_instances(Coder& coder, const Jbf2TextParams& p, const std::vector<BitPage>& symbols,
                      const std::vector<Jbf2TextInstance>& instances);

}  // namespace jbf2_testing
