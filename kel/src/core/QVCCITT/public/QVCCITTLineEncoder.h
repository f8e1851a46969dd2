#pragma once

#include <cstddef>
#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVCCITTCPList.h"
#include "kel/src/core/QVCCITT/public/QVCCITTEncoder.h"
#include "kel/src/core/QVCCITT/public/QVHuffmanTable.h"

using QVCCITTCodeTable = QVCCITTSmartPointer<QVHuffmanTable>;

// Run lengths as make-up and terminating codes of one colour.
class QVMHRunEncoder : public QVCCITTBase {
public:
    QVMHRunEncoder(QVCCITTEncoder::BitsPuttableBuffer* bits, const QVCCITTCodeTable& table,
                   QVCCITTAllocator* allocator);

    // Runs below 2560 go out as one write of the make-up and terminating codes together.
    bool encode(std::uint32_t run) {
        return for_codes(
            run, [this](std::uint32_t length, std::uint32_t code) { return put(length, code); });
    }
    // The codes of run in order, each as put(length, code) (a run below 2560 as one code);
    // false as soon as put refuses one.
    template <class Put>
    [[gnu::always_inline]] bool for_codes(std::uint32_t run, Put&& put) const {
        std::uint32_t code = 0;
        std::uint32_t length = 0;
        if (short_code(run, code, length)) {
            return put(length, code);
        }
        return long_codes(run, put);
    }
    // The codes of a run from 2560 on.
    template <class Put>
    [[gnu::noinline]] bool long_codes(std::uint32_t run, Put& put) const {
        const QVHuffmanCode& longest = codes_[index_2560];
        for (std::uint32_t n = run / 2560; n > 0; --n) {
            if (!put(longest.length, longest.code)) {
                return false;
            }
        }
        const std::uint32_t rest = run % 2560;
        if (rest >= 64) {
            const QVHuffmanCode& makeup = code_of(rest & ~63u);
            if (!put(makeup.length, makeup.code)) {
                return false;
            }
        }
        const QVHuffmanCode& terminating = code_of(run % 64);
        return put(terminating.length, terminating.code);
    }
    // A run below 2560 as one code of length bits (make-up and terminating code together);
    // false for longer runs.
    bool short_code(std::uint32_t run, std::uint32_t& code, std::uint32_t& length) const {
        if (run >= 2560) {
            return false;
        }
        const RunCode& terminating = terminating_[run % 64];
        if (run < 64) {
            code = terminating.code;
            length = terminating.length;
            return true;
        }
        const RunCode& makeup = makeup_[run / 64];
        code = makeup.code << terminating.length | terminating.code;
        length = makeup.length + terminating.length;
        return true;
    }
    bool ready() const { return codes_ != nullptr; }

    QVCCITTEncoder::BitsPuttableBuffer* bits;
    QVCCITTCodeTable table;
    std::uint32_t index_2560 = 0;

private:
    // A value beyond the index uses position 0.
    const QVHuffmanCode& code_of(std::uint32_t value) const {
        return codes_[value < index_size_ ? value_index_[value] : 0];
    }
    bool put(std::uint32_t length, std::uint32_t code) {
        if (!bits->put_bits(static_cast<std::int32_t>(length), code)) {
            status.code = -4;
            return false;
        }
        return true;
    }

    const QVHuffmanCode* codes_ = nullptr;
    const std::uint32_t* value_index_ = nullptr;
    std::uint32_t index_size_ = 0;
    // The codes of the runs below 64 and of the make-up values below 2560 by value / 64, taken
    // from the table once, so that a run costs one look-up per code.
    struct RunCode {
        std::uint32_t code = 0;
        std::uint32_t length = 0;
    };
    RunCode terminating_[64];
    RunCode makeup_[40];
};

// Two-dimensional mode codes by their position in the mode table.
class QVMRModeEncoder : public QVCCITTBase {
public:
    QVMRModeEncoder(QVCCITTEncoder::BitsPuttableBuffer* bits, const QVCCITTCodeTable& table,
                    QVCCITTAllocator* allocator);

    bool encode_by_index(std::uint32_t i) {
        if (i >= code_count_) {
            status.code = -2;
            return false;
        }
        if (!bits->put_bits(static_cast<std::int32_t>(codes_[i].length), codes_[i].code)) {
            status.code = -4;
            return false;
        }
        return true;
    }

    QVCCITTEncoder::BitsPuttableBuffer* bits;
    QVCCITTCodeTable table;

private:
    const QVHuffmanCode* codes_ = nullptr;
    std::uint32_t code_count_ = 0;
};

class QVCCITTLineEncoder : public QVCCITTBase {
public:
    QVCCITTLineEncoder(QVCCITTEncoder::BitsPuttableBuffer* bits, std::uint32_t width,
                       QVCCITTAllocator* allocator);
    virtual bool put_eol() = 0;
    bool ready() const { return white_encoder.ready() && black_encoder.ready(); }

    QVCCITTEncoder::BitsPuttableBuffer* bits;
    std::uint32_t width;
    QVMHRunEncoder white_encoder;
    QVMHRunEncoder black_encoder;

protected:
    // A run code; a refusal takes the run encoder's status.
    bool put_run(QVMHRunEncoder& encoder, std::uint32_t run) {
        if (encoder.encode(run)) {
            return true;
        }
        status.code = encoder.status.code;
        return false;
    }
    // The 12-bit EOL; -4 when a byte is refused.
    bool put_eol_code();
};

// One-dimensional lines. The line's runs are checked and ordered (the encoder's take_line).
class QVCCITT1DLineEncoder : public QVCCITTLineEncoder {
public:
    using QVCCITTLineEncoder::QVCCITTLineEncoder;

    bool encode_line(QVRLELine& line);
    bool put_eol() override;
    bool put_rtc();

private:
    struct CodeByCode;

    // The line's runs to out as pairs of a white and a black run, then the white run to the
    // width; false when out refuses one.
    template <class Out>
    bool code_line(const QVRLELine& line, Out& out);
    // After the sink refused a byte of the buffered line: the line again code by code, the
    // sink standing in for the real one taking the taken bytes again and refusing the next, so
    // that the statuses and the writer's partial byte are those of a line written code by
    // code. False.
    bool refuse_code_by_code(const QVRLELine& line, std::uint8_t pending, std::int32_t count,
                             std::size_t taken);
    // A white run and the black run after it, in one write when their codes fit 32 bits.
    bool put_runs(std::uint32_t white, std::uint32_t black);
};

// Two-dimensional lines against the changing pixels of a reference line.
class QVCCITT2DLineEncoder : public QVCCITTLineEncoder {
public:
    QVCCITT2DLineEncoder(QVCCITTEncoder::BitsPuttableBuffer* bits, std::uint32_t width,
                         QVCCITTAllocator* allocator);

    bool encode_line(QVRLELine& line, QVCCITTCPList& list);
    // EOL and a 0 bit.
    bool put_eol() override;
    bool ready() const {
        return QVCCITTLineEncoder::ready() && mode_encoder.table.get() != nullptr;
    }

    QVMRModeEncoder mode_encoder;
    std::uint32_t pass_index = 0;
    std::uint32_t horizontal_index = 0;

private:
    bool put_mode(std::uint32_t index);
};
