/*
 * Implements the description of an image and the palette it may carry, whose values sit in a block
 * owned through the manager. The palette's counts are plain fields that can change at any time,
 * while the block changes only through value() or copy_from(); counts are therefore set before
 * values, and validity, equality and copying compare the held size with them. Copies do the step
 * that can fail first and take over the fields afterwards. Refused calls record a status with the
 * manager and give false or null.
 */
#include "kel/src/framework/base/public/kel_header.h"

#include <cstring>

#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

// ---- palette ----

KEL_Header::KEL_Palette::KEL_Palette(KEL_Manager& manager) : KEL_Utility(manager) {}

KEL_Header::KEL_Palette::~KEL_Palette() { manager().deallocate(values_); }

KEL_Header::KEL_Palette* KEL_Header::KEL_Palette::create(KEL_Manager& manager) {
    return kel_construct<KEL_Palette>(manager);
}

KEL_Header::KEL_Palette* KEL_Header::KEL_Palette::create(KEL_Manager& manager,
                                                         const KEL_Palette& other) {
    KEL_Palette* palette = create(manager);
    // A failed copy destroys the half-made palette, so the caller gets a complete copy or null.
    if (palette != nullptr && !palette->copy_from(other)) {
        palette->destroy();
        return nullptr;
    }
    return palette;
}

std::uint64_t KEL_Header::KEL_Palette::bit_product() const {
    // 32 x 16 x 16 bits always fits in 64.
    return std::uint64_t{entries} * bits * channels;
}

// Rounds down: 1 entry of 7 channels at 1 bit needs 0 bytes, 4 entries of 3 channels at 8 bits
// need 12.
std::uint64_t KEL_Header::KEL_Palette::value_bytes() const { return bit_product() / 8; }

// Fills the new block before giving back the old one, so a failed allocation keeps the current
// values and data may even point into them. Size 0 drops the values without allocating. Callers
// have already matched size to the counts.
bool KEL_Header::KEL_Palette::replace_values(const unsigned char* data, std::uint64_t size) {
    unsigned char* block = nullptr;
    if (size != 0) {
        block = static_cast<unsigned char*>(manager().allocate(size));
        if (block == nullptr) {
            return false;
        }
        std::memcpy(block, data, size);
    }
    manager().deallocate(values_);
    values_ = block;
    held_bytes_ = size;
    return true;
}

bool KEL_Header::KEL_Palette::copy_from(const KEL_Palette& other) {
    if (this == &other) {
        return true;
    }
    const std::uint64_t need = other.value_bytes();
    const bool has_values = other.values_ != nullptr;
    // Values must be present exactly when the counts call for at least one byte, and must
    // be as long as the counts say; anything else would be read past its end later.
    if (has_values != (need != 0) || (has_values && other.held_bytes_ != need)) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_Header::KEL_Palette::value()", __FILE__,
                         __LINE__);
        return false;
    }
    // The last step that can fail, so the counts follow it; taken over earlier, they could
    // describe a block the palette does not hold.
    if (!replace_values(other.values_, need)) {
        return false;
    }
    bits = other.bits;
    channels = other.channels;
    entries = other.entries;
    return true;
}

// Length is checked against the current counts, so these must be set first. Null goes only with
// length 0, and only while the counts need no byte.
bool KEL_Header::KEL_Palette::value(const unsigned char* data, unsigned int length) {
    if ((data == nullptr) != (length == 0) || length != value_bytes()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_Header::KEL_Palette::value()", __FILE__,
                         __LINE__);
        return false;
    }
    return replace_values(data, length);
}

bool KEL_Header::KEL_Palette::is_empty() const {
    return bits == 0 && channels == 0 && entries == 0 && values_ == nullptr;
}

bool KEL_Header::KEL_Palette::is_valid() const {
    if (is_empty()) {
        return true;
    }
    return (bits == 8 || bits == 16) && channels != 0 && entries >= 1 && entries <= 65536 &&
           values_ != nullptr && held_bytes_ == value_bytes();
}

bool KEL_Header::KEL_Palette::operator==(const KEL_Palette& other) const {
    if (this == &other) {
        return true;
    }
    if (bits != other.bits || channels != other.channels || entries != other.entries) {
        return false;
    }
    // Without both blocks there is nothing to compare byte by byte: two absent blocks are equal,
    // one absent block is not.
    if (values_ == nullptr || other.values_ == nullptr) {
        return values_ == other.values_;
    }
    const std::uint64_t need = value_bytes();
    // Counts may have been raised after the values were set; memcmp would then read past the
    // shorter block.
    if (held_bytes_ < need || other.held_bytes_ < need) {
        return false;
    }
    return std::memcmp(values_, other.values_, need) == 0;
}

// ---- header ----

KEL_Header::KEL_Header(KEL_Manager& manager) : KEL_Utility(manager), palette_(manager) {}

KEL_Header* KEL_Header::create(KEL_Manager& manager) { return kel_construct<KEL_Header>(manager); }

KEL_Header* KEL_Header::create(KEL_Manager& manager, const KEL_Header& other) {
    KEL_Header* header = create(manager);
    if (header != nullptr && !header->copy_from(other)) {
        header->destroy();
        return nullptr;
    }
    return header;
}

bool KEL_Header::copy_from(const KEL_Header& other) {
    if (this == &other) {
        return true;
    }
    // Comes first because nothing after it can fail: a false return leaves all fields of this
    // header as they were.
    if (!palette_.copy_from(other.palette_)) {
        return false;
    }
    width = other.width;
    height = other.height;
    bits = other.bits;
    channels = other.channels;
    data_type_ = other.data_type_;
    encode_type_ = other.encode_type_;
    color_type_ = other.color_type_;
    return true;
}

// Null is refused and the previous type kept, because is_valid() calls through the pointer without
// a check.
bool KEL_Header::data_type(const KEL_DataType* type) {
    if (type == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_Header::data_type()", __FILE__, __LINE__);
        return false;
    }
    data_type_ = type;
    return true;
}

bool KEL_Header::encode_type(const KEL_EncodeType* type) {
    if (type == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_Header::encode_type()", __FILE__, __LINE__);
        return false;
    }
    encode_type_ = type;
    return true;
}

bool KEL_Header::color_type(const KEL_ColorType* type) {
    if (type == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_Header::color_type()", __FILE__, __LINE__);
        return false;
    }
    color_type_ = type;
    return true;
}

bool KEL_Header::operator==(const KEL_Header& other) const {
    if (this == &other) {
        return true;
    }
    // Type descriptors are compared by address, which is enough because each type has one shared
    // instance.
    return width == other.width && height == other.height && bits == other.bits &&
           channels == other.channels && data_type_ == other.data_type_ &&
           encode_type_ == other.encode_type_ && color_type_ == other.color_type_ &&
           palette_ == other.palette_;
}

bool KEL_Header::is_valid() const {
    if (width == 0 || height == 0) {
        return false;
    }
    if (palette_.is_empty()) {
        return data_type_->bits_is_valid(bits) && color_type_->channels_is_valid(channels);
    }
    if (!palette_.is_valid()) {
        return false;
    }
    // Indexed image: one unsigned index per pixel; the colour type describes the entries.
    if (data_type_ != KEL_DataType::u_integer_id || channels != 1 ||
        !color_type_->channels_is_valid(palette_.channels)) {
        return false;
    }
    switch (bits) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
            // An index of n bits reaches 2^n entries: 4 bits allow 16, 16 bits allow 65536. The
            // case labels also keep the shift below the width of the 32-bit operand.
            return palette_.entries <= (std::uint32_t{1} << bits);
        default:
            return false;
    }
}

bool KEL_Header::row_bytes(std::uint64_t& bytes) const {
    return row_bytes(manager(), width, bits, channels, bytes);
}

bool KEL_Header::row_bytes(KEL_Manager& manager, std::uint64_t width, std::uint16_t bits,
                           std::uint16_t channels, std::uint64_t& bytes) {
    // Widened before multiplying, since 65535 x 65535 does not fit in an int.
    const std::uint64_t bits_per_pixel = std::uint64_t{bits} * channels;
    std::uint64_t row_bits = 0;
    // Adding 7 before the division rounds a partial byte up: 9 pixels of 1 bit become 16 bits, so
    // 2 bytes. Both steps are checked because a wrapped result would pass for a much smaller row.
    if (__builtin_mul_overflow(width, bits_per_pixel, &row_bits) ||
        __builtin_add_overflow(row_bits, std::uint64_t{7}, &row_bits)) {
        bytes = 0;
        manager.status(KEL_ERROR_INVALID_PARAM, "KEL_Header::row_bytes()", __FILE__, __LINE__);
        return false;
    }
    bytes = row_bits / 8;
    return true;
}

}  // namespace kel
