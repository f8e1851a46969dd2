#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/qvextension/mltimage/public/kel_mltimage.h"

namespace kel {

class KEL_ColorType;
class KEL_Engine;
class KEL_Scale;

// Flattens a layered page: the background colour over the whole scaled page, then every
// visible layer over it in paint order, scaled by the same factors and placed at its scaled
// position. Only engines are built; the page is destroyed once the chain stands.
class KEL_ComposeMLTImage : public KEL_EngineCreator, public KEL_MLTImage::ObjectVisitor {
public:
    // Checks that every visible layer has the background's data type, colour type and bits.
    class AttributeChecker : public KEL_MLTImage::ObjectVisitor {
    public:
        explicit AttributeChecker(KEL_MLTImage* image);
        ~AttributeChecker() override = default;
        unsigned int bits() const { return bits_; }
        const KEL_ColorType* color_type() const { return color_type_; }
        const KEL_DataType* data_type() const { return data_type_; }
        bool check_attributs(unsigned int bits, const KEL_ColorType* color_type,
                             const KEL_DataType* data_type, unsigned int channels) const;
        bool visit_masked_image(KEL_MLTMaskedImage* layer, long x, long y) override;
        bool visit_masked_color(KEL_MLTMaskedColor* layer, long x, long y) override;
        bool visit_unmasked_image(KEL_MLTUnmaskedImage* layer, long x, long y) override;
        bool visit_unmasked_color(KEL_MLTUnmaskedColor* layer, long x, long y) override;

    private:
        bool check_engine(const KEL_Engine* engine) const;
        bool check_color(const KEL_ColorValue& color) const;

        const KEL_DataType* data_type_ = KEL_DataType::u_integer_id;
        const KEL_ColorType* color_type_;
        unsigned int bits_;
    };

    explicit KEL_ComposeMLTImage(KEL_Manager& manager);
    ~KEL_ComposeMLTImage() override = default;
    static KEL_ComposeMLTImage* create(KEL_Manager& manager) {
        return kel_construct<KEL_ComposeMLTImage>(manager);
    }

    // Output size: page size x factor + 0.5, at least 1. A null scale is linear interpolation.
    KEL_Engine* engine(KEL_MLTImage* image, KEL_Scale* scale, double x_factor, double y_factor);
    KEL_Engine* engine(KEL_MLTImage* image, KEL_Scale* scale, unsigned long width,
                       unsigned long height);
    KEL_Engine* compose(KEL_MLTImage* image, KEL_Scale* scale, unsigned long width,
                        unsigned long height, double x_factor, double y_factor);

    // A layer's scaled size and position; false (recorded) when they do not fit 32 bits.
    bool size_and_position(const KEL_MLTData& layer, long x, long y, std::uint32_t& width,
                           std::uint32_t& height, std::int32_t& px, std::int32_t& py) const;
    KEL_Engine* create_constant_data(const KEL_ColorValue& color, unsigned long width,
                                     unsigned long height) const;
    // 8 bits, or 1 bit with a colour type of 1 or 4 channels.
    bool check_src_condition(const AttributeChecker& checker) const;

    bool visit_masked_image(KEL_MLTMaskedImage* layer, long x, long y) override;
    bool visit_masked_color(KEL_MLTMaskedColor* layer, long x, long y) override;
    bool visit_unmasked_image(KEL_MLTUnmaskedImage* layer, long x, long y) override;
    bool visit_unmasked_color(KEL_MLTUnmaskedColor* layer, long x, long y) override;

private:
    // The columns x.. and rows y.. of a scaled layer kept, placed at (px, py).
    struct Window {
        std::int64_t x = 0, y = 0;
        std::uint64_t width = 0, height = 0;
        std::int32_t px = 0, py = 0;
    };

    // Lays one visible layer over the chain: operand(w, h) makes the layer at its scaled size,
    // mask(w, h, out) its scaled mask (none, or false when it cannot be made).
    template <class Operand, class Mask>
    bool lay(const KEL_MLTData& layer, long x, long y, Operand operand, Mask mask);
    // The image decoded to raw rows and scaled with the scaling operation.
    KEL_Engine* scaled_image(KEL_Engine* image, std::uint32_t width, std::uint32_t height);
    Window on_page(std::uint32_t w, std::uint32_t h, std::int32_t px, std::int32_t py) const;
    KEL_Engine* cropped(KEL_Engine* scaled, const Window& window);
    // current := current overwritten by operand (through mask when given) at (px, py).
    bool overwrite(KEL_Engine* operand, KEL_Engine* mask, std::int32_t px, std::int32_t py);

    KEL_MLTImage* image_ = nullptr;
    KEL_Engine* current_ = nullptr;
    KEL_Scale* scale_ = nullptr;
    double x_factor_ = 1.0;
    double y_factor_ = 1.0;
};

}  // namespace kel
