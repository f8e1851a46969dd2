#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_arith.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_mq_states.h"

// The arithmetic decoder's inside, shared by the decoder module and the region decoders, which
// take one decision per pixel and so decode inline with the registers held in locals.
struct JBF2Arith {
    JBF2Error* owner;
    std::uint32_t a;
    std::uint32_t c;
    std::int32_t ct;
    std::uint16_t b;
    std::uint16_t b1;
    std::uint8_t* tables[JBF2_ARITH_TABLES];
    std::uint32_t sizes[JBF2_ARITH_TABLES];
    JBF2Io* io;
    std::uint32_t marker_fills;
};

// The C register and the bit count after a byte has been brought in.
struct JBF2MqCodeBits {
    std::uint32_t c;
    std::int32_t ct;
};
// BYTEIN with the decoder's bytes B and B1, on the C register given.
JBF2MqCodeBits jbf2_arith_byte_in(JBF2Arith* arith, std::uint32_t c) noexcept;

// One context byte's state: Qe and the context bytes after an MPS and after an LPS (the LPS
// one with the MPS exchanged where the state says so). The MPS is the context byte's top bit.
struct JBF2MqEntry {
    std::uint16_t qe;
    std::uint8_t after_mps;
    std::uint8_t after_lps;
};

struct JBF2MqTable {
    JBF2MqEntry entries[256];
};

// Indexed by the context byte itself. Bytes whose state index is above 46 never arise; they
// behave as state 0.
inline constexpr JBF2MqTable jbf2_mq_table = [] {
    JBF2MqTable t{};
    for (std::uint32_t cx = 0; cx < 256; ++cx) {
        const std::uint32_t index = (cx & 0x7F) < 47 ? cx & 0x7F : 0;
        const JBF2MqState& s = jbf2_mq_states[index];
        const std::uint32_t mps = cx >> 7;
        const std::uint32_t lps_mps = s.switch_mps != 0 ? 1 - mps : mps;
        t.entries[cx] = {s.qe, static_cast<std::uint8_t>(mps << 7 | s.nmps),
                         static_cast<std::uint8_t>(lps_mps << 7 | s.nlps)};
    }
    return t;
}();

// The registers of one decoder copied into locals for a run of decisions and written back at
// its end; nothing else may use the decoder meanwhile.
class JBF2MqDecoder {
public:
    explicit JBF2MqDecoder(JBF2Arith* arith)
        : arith_(arith), a_(arith->a), c_(arith->c), ct_(arith->ct) {}
    JBF2MqDecoder(const JBF2MqDecoder&) = delete;
    JBF2MqDecoder& operator=(const JBF2MqDecoder&) = delete;
    ~JBF2MqDecoder() {
        arith_->a = a_;
        arith_->c = c_;
        arith_->ct = ct_;
    }

    // DECODE with the context byte, which moves to its next state. The MPS is read from the
    // context byte itself, not from its table entry: on the common path the next pixel's
    // context waits on one load instead of two.
    std::uint32_t decode(std::uint8_t& context) {
        const std::uint32_t state = context;
        const std::uint32_t mps = state >> 7;
        const JBF2MqEntry e = jbf2_mq_table.entries[state];
        a_ -= e.qe;
        if ((c_ >> 16) < a_) {
            if ((a_ & 0x8000) != 0) {
                return mps;
            }
            // MPS exchange
            const bool lps = a_ < e.qe;
            context = lps ? e.after_lps : e.after_mps;
            renormalise();
            return lps ? mps ^ 1U : mps;
        }
        c_ -= a_ << 16;
        // LPS exchange
        const bool took_mps = a_ < e.qe;
        context = took_mps ? e.after_mps : e.after_lps;
        a_ = e.qe;
        renormalise();
        return took_mps ? mps : mps ^ 1U;
    }

private:
    // RENORMD: as many shifts at once as A needs, a byte brought in whenever CT runs out.
    void renormalise() {
        std::int32_t shifts = __builtin_clz(a_) - 16;
        while (shifts > ct_) {
            a_ <<= ct_;
            c_ <<= ct_;
            shifts -= ct_;
            const JBF2MqCodeBits in = jbf2_arith_byte_in(arith_, c_);
            c_ = in.c;
            ct_ = in.ct;
        }
        a_ <<= shifts;
        c_ <<= shifts;
        ct_ -= shifts;
    }

    JBF2Arith* arith_;
    std::uint32_t a_;
    std::uint32_t c_;
    std::int32_t ct_;
};
