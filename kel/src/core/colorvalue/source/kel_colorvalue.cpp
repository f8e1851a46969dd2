/*
 * Holds one colour and converts it to another colour type by sending it through the image engines
 * as a one-pixel image. Attributes from the constructors, copies and conversions go through set(),
 * which checks them, builds the kept entries aside and then replaces the four fields together.
 * transform_to() chains a constant-colour source, a colour-space engine and a memory sink, runs
 * the sink to its end, decodes the pixel's bytes and hands them to set(). A new object stays
 * unset, with no colour type, until set() first succeeds.
 */
#include "kel/src/core/colorvalue/public/kel_colorvalue.h"

#include <cstring>

#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/constantcolor/public/kel_constantcolor.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/utility/public/kel_callbackfunction.h"

namespace kel {

namespace {

constexpr const char* path = "kel/src/core/colorvalue/source/kel_colorvalue";
constexpr unsigned int set_line = 131;
constexpr unsigned int no_target_line = 271;
constexpr unsigned int not_set_line = 277;

// Manager memory for one converted pixel, given back when the scope ends.
class PixelBuffer {
public:
    // A failed allocation leaves data() null without a report, so transform_to() tests it before
    // the sink gets the pointer.
    PixelBuffer(KEL_Manager& manager, unsigned long size)
        : manager_(manager), data_(static_cast<unsigned char*>(manager.callocate(size))) {}
    ~PixelBuffer() { manager_.deallocate(data_); }
    // A copy would give the same block back twice.
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;
    unsigned char* data() const { return data_; }

private:
    KEL_Manager& manager_;
    unsigned char* data_;
};

}  // namespace

KEL_ColorValue::KEL_ColorValue(KEL_Manager& manager) : KEL_Utility(manager), components_(manager) {}

// A constructor cannot return a refusal: if set() refuses, as it does for an unset other, the new
// object stays unset and is_valid() tells so.
KEL_ColorValue::KEL_ColorValue(KEL_Manager& manager, const KEL_ColorValue& other)
    : KEL_ColorValue(manager) {
    set(other.bits_, other.color_type_, other.components_);
}

KEL_ColorValue::KEL_ColorValue(KEL_Manager& manager, unsigned short bits,
                               const KEL_ColorType* color_type,
                               const KEL_Vector<unsigned int>& components)
    : KEL_ColorValue(manager) {
    set(bits, color_type, components);
}

KEL_ColorValue* KEL_ColorValue::create(KEL_Manager& manager) {
    return kel_construct<KEL_ColorValue>(manager);
}

KEL_ColorValue* KEL_ColorValue::create(KEL_Manager& manager, const KEL_ColorValue& other) {
    return create(manager, other.bits_, other.color_type_, other.components_);
}

KEL_ColorValue* KEL_ColorValue::create(KEL_Manager& manager, unsigned short bits,
                                       const KEL_ColorType* color_type,
                                       const KEL_Vector<unsigned int>& components) {
    KEL_ColorValue* value = create(manager);
    // Unlike the constructors, this reports a refusal as null and destroys the new object first,
    // so the caller has nothing to release. Copying an unset value through create() therefore
    // gives null too.
    if (value != nullptr && !value->set(bits, color_type, components)) {
        value->destroy();
        return nullptr;
    }
    return value;
}

bool KEL_ColorValue::is_valid_param(unsigned short bits, const KEL_ColorType* color_type,
                                    const KEL_Vector<unsigned int>& components) const {
    // Tested first because channels() is called on the type further down. The none() test is also
    // what makes a freshly built value invalid.
    if (color_type == nullptr || color_type == KEL_ColorType::unknown() ||
        color_type == KEL_ColorType::none()) {
        return false;
    }
    if (bits != 1 && bits != 8 && bits != 16) {
        return false;
    }
    if (components.size() < color_type->channels()) {
        return false;
    }
    // The depth check above bounds the shift: 1, 8 and 16 bits give 1, 255 and 65535. The loop
    // also covers entries beyond the channel count, so {10, 20, 30, 300} is refused for 8-bit RGB
    // although the 300 would be dropped.
    const unsigned int max = (1u << bits) - 1;
    for (unsigned int c : components) {
        if (c > max) {
            return false;
        }
    }
    return true;
}

bool KEL_ColorValue::is_valid() const { return is_valid_param(bits_, color_type_, components_); }

bool KEL_ColorValue::set(unsigned short bits, const KEL_ColorType* color_type,
                         const KEL_Vector<unsigned int>& components) {
    if (!is_valid_param(bits, color_type, components)) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ColorValue::set()", path, set_line);
        return false;
    }
    // Built aside, so that a failed append leaves the value as it was.
    KEL_Vector<unsigned int> kept(manager());
    // is_valid_param() has made sure of at least this many entries, so the index below stays
    // inside the vector.
    const unsigned short channels = color_type->channels();
    for (unsigned short i = 0; i < channels; ++i) {
        if (!kept.push_back(components[i])) {
            return false;
        }
    }
    components_ = std::move(kept);
    bits_ = bits;
    channels_ = channels;
    color_type_ = color_type;
    return true;
}

bool KEL_ColorValue::copy_from(const KEL_ColorValue& other) {
    // An unset value copied onto itself succeeds here, while copying from another unset value is
    // refused by set().
    if (&other == this) {
        return true;
    }
    return set(other.bits_, other.color_type_, other.components_);
}

bool KEL_ColorValue::operator==(const KEL_ColorValue& other) const {
    if (&other == this) {
        return true;
    }
    // Colour types are compared by address, not by content. Two unset values are equal, since
    // their fields hold the same defaults.
    if (bits_ != other.bits_ || channels_ != other.channels_ || color_type_ != other.color_type_ ||
        components_.size() != other.components_.size()) {
        return false;
    }
    for (unsigned long i = 0; i < components_.size(); ++i) {
        if (components_[i] != other.components_[i]) {
            return false;
        }
    }
    return true;
}

// The depth comes from bits_, which still holds the depth from before the conversion, so the
// converted pixel must have the same one.
bool KEL_ColorValue::read_components(const unsigned char* pixel, unsigned short channels,
                                     KEL_Vector<unsigned int>& out) const {
    for (unsigned short i = 0; i < channels; ++i) {
        unsigned int component = 0;
        if (bits_ == 16) {
            std::uint16_t sample;
            // memcpy reads the two bytes in host order without needing the address to be aligned
            // for a 16-bit type.
            std::memcpy(&sample, pixel + 2 * i, sizeof sample);
            component = sample;
        } else if (bits_ == 8) {
            component = pixel[i];
        } else {
            // Channel 0 sits in bit 7, so a byte of 0xB4 gives 1, 0, 1 for three channels. Only
            // the first byte is read, which is enough for up to eight channels.
            component = (pixel[0] >> (7 - i)) & 1u;
        }
        if (!out.push_back(component)) {
            return false;
        }
    }
    return true;
}

bool KEL_ColorValue::transform_to(const KEL_ColorType* target) {
    if (target == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ColorValue::transform_to()", path,
                         no_target_line);
        return false;
    }
    if (!is_valid()) {
        manager().status(KEL_ERROR_INVALID_OPERATION,
                         "KEL_ColorValue::transform_to() - attributes are not set!", path,
                         not_set_line);
        return false;
    }
    KEL_Header header(manager());
    header.width = 1;
    header.height = 1;
    header.bits = bits_;
    header.channels = channels_;
    header.color_type(color_type_);
    KEL_Engine* source = KEL_ConstantColor(manager()).engine(header, components_);
    if (source == nullptr) {
        return false;
    }
    KEL_Engine* converted = KEL_ColorSpace(manager()).engine(source, target);
    // From here on header describes the converted pixel, whose channel count may differ from the
    // source's; the buffer size and the decoding both depend on it.
    if (converted == nullptr || !header.copy_from(*converted->header())) {
        return false;
    }
    // Rounded up to whole bytes: three 8-bit channels take (24 + 7) / 8 = 3 bytes and one 1-bit
    // channel takes (1 + 7) / 8 = 1.
    const unsigned long size = (header.channels * header.bits * header.width + 7) / 8;
    PixelBuffer pixel(manager(), size);
    if (pixel.data() == nullptr) {
        return false;
    }
    KEL_Engine* sink = KEL_WriteMemory(manager()).engine(converted, pixel.data(), size, nullptr,
                                                         KEL_CallbackFunction(), nullptr);
    if (sink == nullptr) {
        return false;
    }
    // execute() does the work and the body stays empty; the pixel is decoded only once it has
    // returned false.
    while (sink->execute()) {
    }
    sink->destroy();
    KEL_Vector<unsigned int> components(manager());
    if (!read_components(pixel.data(), header.channels, components)) {
        return false;
    }
    // The first step that changes this value, so each earlier return leaves it as it was. set()
    // checks the decoded entries against the target's channel count.
    return set(header.bits, target, components);
}

}  // namespace kel
