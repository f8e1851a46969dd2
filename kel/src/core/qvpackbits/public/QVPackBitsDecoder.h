#pragma once

#include <cstdint>

// Status holder of the PackBits coder: 1 when ready.
class QVPackBitsBase {
public:
    virtual void reset() { status = 1; }
    virtual ~QVPackBitsBase() = default;

    std::int32_t status = 1;
};

// Decodes PackBits into rows of a fixed length; a run or literal block that crosses a row end
// is carried into the next row. Status: 1 ready, -1 bad argument, -2 the stream ran out,
// -10 called after a failure.
class QVPackBitsDecoder : public QVPackBitsBase {
public:
    class DataInStream {
    public:
        virtual bool get(unsigned char& byte) = 0;
        virtual bool get(unsigned char* bytes, unsigned int n) = 0;
        virtual ~DataInStream() = default;
    };

    QVPackBitsDecoder(DataInStream* stream, std::uint32_t row_bytes);
    ~QVPackBitsDecoder() override = default;

    void reset() override;
    // Fills exactly row_bytes bytes of row.
    bool decode(unsigned char* row);

private:
    // The tail of a block that did not fit the row: literal bytes, or count copies of one.
    bool fill_from_carry(unsigned char* row, std::uint32_t& produced);

    std::uint32_t row_bytes_ = 0;
    DataInStream* stream_ = nullptr;
    unsigned char carry_[128] = {};
    std::uint8_t carry_index_ = 0;
    std::uint8_t carry_count_ = 0;
};
