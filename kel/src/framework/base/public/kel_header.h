#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_utility.h"

namespace kel {

// Describes one image stream: size, pixel layout, the three shared type descriptors and an
// optional palette. Operations copy headers, they never share them.
class KEL_Header : public KEL_Utility {
public:
    // Index-to-colour table: entries x channels samples of bits bits, entry after entry.
    // The counts are set directly, then value() supplies the matching bytes.
    class KEL_Palette : public KEL_Utility {
    public:
        explicit KEL_Palette(KEL_Manager& manager);
        ~KEL_Palette() override;
        KEL_Palette(const KEL_Palette&) = delete;
        KEL_Palette& operator=(const KEL_Palette&) = delete;

        static KEL_Palette* create(KEL_Manager& manager);
        static KEL_Palette* create(KEL_Manager& manager, const KEL_Palette& other);

        // Takes over counts and values. A source whose values do not match its counts is
        // refused; on any failure this palette stays as it was.
        bool copy_from(const KEL_Palette& other);
        // Replaces the values by a copy of data; length must be value_bytes(); null data with
        // length 0 removes them. On failure the palette stays as it was.
        bool value(const unsigned char* data, unsigned int length);

        const unsigned char* values() const { return values_; }
        // Bytes the counts call for: entries x bits x channels / 8, in 64 bits.
        std::uint64_t value_bytes() const;

        bool is_empty() const;
        bool is_valid() const;
        bool operator==(const KEL_Palette& other) const;
        bool operator!=(const KEL_Palette& other) const { return !(*this == other); }

        std::uint16_t bits = 0;
        std::uint16_t channels = 0;
        std::uint32_t entries = 0;

    private:
        std::uint64_t bit_product() const;
        // Installs a block of exactly `size` bytes (copied from data) or none.
        bool replace_values(const unsigned char* data, std::uint64_t size);

        unsigned char* values_ = nullptr;
        // Size of the held block: counts are public, so they may have changed since.
        std::uint64_t held_bytes_ = 0;
    };

    explicit KEL_Header(KEL_Manager& manager);
    KEL_Header(const KEL_Header&) = delete;
    KEL_Header& operator=(const KEL_Header&) = delete;

    static KEL_Header* create(KEL_Manager& manager);
    static KEL_Header* create(KEL_Manager& manager, const KEL_Header& other);

    // Palette first; when that fails nothing else is copied.
    bool copy_from(const KEL_Header& other);

    const KEL_Palette& palette() const { return palette_; }
    bool palette(const KEL_Palette& palette) { return palette_.copy_from(palette); }

    const KEL_DataType* data_type() const { return data_type_; }
    const KEL_EncodeType* encode_type() const { return encode_type_; }
    const KEL_ColorType* color_type() const { return color_type_; }
    // A null descriptor is refused with KEL_ERROR_INVALID_PARAM and changes nothing.
    bool data_type(const KEL_DataType* type);
    bool encode_type(const KEL_EncodeType* type);
    bool color_type(const KEL_ColorType* type);

    bool operator==(const KEL_Header& other) const;
    bool operator!=(const KEL_Header& other) const { return !(*this == other); }

    bool is_valid() const;

    // Bytes of one raw row, (width x bits x channels + 7) / 8, computed without wrapping.
    // Every size derived from header fields goes through here: a row that does not fit in
    // 64 bits records KEL_ERROR_INVALID_PARAM ("KEL_Header::row_bytes()") and gives false.
    bool row_bytes(std::uint64_t& bytes) const;
    static bool row_bytes(KEL_Manager& manager, std::uint64_t width, std::uint16_t bits,
                          std::uint16_t channels, std::uint64_t& bytes);

    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint16_t bits = 0;
    std::uint16_t channels = 0;

private:
    const KEL_DataType* data_type_ = KEL_DataType::u_integer_id;
    const KEL_EncodeType* encode_type_ = KEL_EncodeType::raw();
    const KEL_ColorType* color_type_ = KEL_ColorType::none();
    KEL_Palette palette_;
};

}  // namespace kel
