#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_utility.h"
#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

// One colour apart from any image: bits per component (1, 8 or 16), a colour type and one
// unsigned component per channel of that type.
class KEL_ColorValue : public KEL_Utility {
public:
    explicit KEL_ColorValue(KEL_Manager& manager);
    KEL_ColorValue(KEL_Manager& manager, const KEL_ColorValue& other);
    KEL_ColorValue(KEL_Manager& manager, unsigned short bits, const KEL_ColorType* color_type,
                   const KEL_Vector<unsigned int>& components);
    ~KEL_ColorValue() override = default;
    KEL_ColorValue& operator=(const KEL_ColorValue&) = delete;

    static KEL_ColorValue* create(KEL_Manager& manager);
    static KEL_ColorValue* create(KEL_Manager& manager, const KEL_ColorValue& other);
    static KEL_ColorValue* create(KEL_Manager& manager, unsigned short bits,
                                  const KEL_ColorType* color_type,
                                  const KEL_Vector<unsigned int>& components);

    // Keeps the first channels() entries; refused attributes leave the value as it was.
    bool set(unsigned short bits, const KEL_ColorType* color_type,
             const KEL_Vector<unsigned int>& components);
    bool copy_from(const KEL_ColorValue& other);
    bool is_valid_param(unsigned short bits, const KEL_ColorType* color_type,
                        const KEL_Vector<unsigned int>& components) const;
    bool is_valid() const;
    bool operator==(const KEL_ColorValue& other) const;
    bool operator!=(const KEL_ColorValue& other) const { return !(*this == other); }

    // Converts the value in place through the colour-space operation; on failure it stays
    // as it was.
    bool transform_to(const KEL_ColorType* target);

    unsigned short bits() const { return bits_; }
    unsigned short channels() const { return channels_; }
    const KEL_ColorType* color_type() const { return color_type_; }
    const KEL_Vector<unsigned int>& components() const { return components_; }

private:
    // The components of one converted pixel read from its row bytes.
    bool read_components(const unsigned char* pixel, unsigned short channels,
                         KEL_Vector<unsigned int>& out) const;

    std::uint16_t bits_ = 0;
    std::uint16_t channels_ = 0;
    const KEL_ColorType* color_type_ = KEL_ColorType::none();
    KEL_Vector<unsigned int> components_;
};

}  // namespace kel
