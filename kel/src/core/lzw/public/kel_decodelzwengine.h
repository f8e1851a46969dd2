#pragma once

#include <cstdint>

#include "kel/src/core/codec/public/kel_decode.h"
#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_storageengine.h"
#include "kel/src/framework/io/public/kel_endian.h"

namespace kel {

class KEL_LZWDecoder;

// How LZW data is laid out: the minimum code size (8 for TIFF), TIFF or GIF form, the code
// order of TIFF data, whether the caller undoes the predictor afterwards, and the strips.
class KEL_DecodeLZWOption : public KEL_DecodeOption {
public:
    // strip_byte_counts may be null (one strip); it is copied.
    KEL_DecodeLZWOption(KEL_Manager& manager, std::uint64_t data_size, bool tiff,
                        KEL_Endian::EndianType endian, bool recover_diff,
                        std::uint32_t rows_per_strip,
                        const KEL_Vector<unsigned int>* strip_byte_counts);
    ~KEL_DecodeLZWOption() override = default;

    std::uint64_t data_size() const { return data_size_; }
    void data_size(std::uint64_t value) { data_size_ = value; }
    bool is_tiff() const { return tiff_; }
    void is_tiff(bool value) { tiff_ = value; }
    KEL_Endian::EndianType endian() const { return endian_; }
    void endian(KEL_Endian::EndianType value) { endian_ = value; }
    bool recover_diff() const { return recover_diff_; }
    void recover_diff(bool value) { recover_diff_ = value; }
    std::uint32_t rows_per_strip() const { return rows_per_strip_; }
    const KEL_Vector<unsigned int>& strip_byte_counts() const { return strip_byte_counts_; }

    bool copy_from(const KEL_DecodeLZWOption& other);
    // The byte order is 0 or 1.
    bool is_valid() const;

private:
    std::uint64_t data_size_;
    bool tiff_;
    KEL_Endian::EndianType endian_;
    bool recover_diff_;
    std::uint32_t rows_per_strip_;
    KEL_Vector<unsigned int> strip_byte_counts_;
};

// Decodes the LZW data of a storage into raw rows, one row per step, moving to the next strip
// after each rows-per-strip rows.
class KEL_DecodeLZWEngine : public KEL_ReadEngine {
public:
    explicit KEL_DecodeLZWEngine(KEL_Manager& manager) : KEL_ReadEngine(manager) {}
    ~KEL_DecodeLZWEngine() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_ReadEngine::initiate;
    // header: the raw page the data decodes to.
    virtual bool initiate(KEL_InputStorage* storage, const KEL_Header* header, KEL_DstBuffer* dst,
                          const KEL_DecodeLZWOption& option);

private:
    KEL_LZWDecoder* decoder_ = nullptr;
    std::uint64_t rows_ = 0;
    std::uint64_t strip_rows_ = 0;
    std::uint32_t rows_per_strip_ = 0;
    std::uint64_t row_bytes_ = 0;
};

}  // namespace kel
