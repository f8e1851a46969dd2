/*
 * Flattens a layered page into one chain of engines. A checker first walks the page to make sure
 * that the visible layers match the background; a second walk then scales each visible layer, cuts
 * it to the page and lays it over the chain built so far. The page, the scaling operation, the
 * factors and the end of the chain are kept in members during that walk, so one object can serve
 * one composition at a time. The page is destroyed after success and stays with the caller after
 * failure.
 */
#include "kel/src/qvextension/composemltimage/public/kel_composemltimage.h"

#include <algorithm>
#include <cmath>

#include "kel/src/core/constantcolor/public/kel_constantcolor.h"
#include "kel/src/core/crop/public/kel_crop.h"
#include "kel/src/core/decodetoraw/public/kel_decodetoraw.h"
#include "kel/src/core/operation/public/kel_overwrite.h"
#include "kel/src/core/scale/public/kel_scaleli.h"
#include "kel/src/core/scale/public/kel_scalenn.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedimage.h"

namespace kel {

namespace {

// Fixed places reported to status() instead of __FILE__ and __LINE__, so the reported numbers do
// not follow the code when it moves.
const char* const path = "kel/src/qvextension/composemltimage/source/kel_composemltimage";
const char* const engine_name = "KEL_ComposeMLTImage::engine()";
constexpr unsigned int line_engine_param = 112;
constexpr unsigned int line_engine_size = 131;
constexpr unsigned int line_not_supported = 155;
constexpr unsigned int line_layer_size = 203;

// Powers of two are exact as doubles, so the range tests against them have no rounding error.
constexpr double two_to_32 = 4294967296.0;
constexpr double two_to_31 = 2147483648.0;

// trunc(length x factor + 0.5) when it fits an unsigned 32-bit value.
bool scaled_length(double length, double factor, std::uint32_t& out) {
    const double value = length * factor + 0.5;
    // Written as a negated range so that NaN fails as well. The test has to precede the cast,
    // which is undefined for values that do not fit. With length 101 and factor 0.5 the value is
    // 51.0, giving 51.
    if (!(value >= 0.0 && value < two_to_32)) {
        return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

// The position times the factor rounded half away from zero, when it fits 32 bits.
bool scaled_position(long position, double factor, std::int32_t& out) {
    const double product = static_cast<double>(position) * factor;
    // The half takes the sign of the product: -5 x 0.5 = -2.5 becomes -3, just as 2.5 becomes 3.
    // Adding 0.5 in both cases would turn -2.5 into -2.
    const double value = std::trunc(product + (product >= 0.0 ? 0.5 : -0.5));
    if (!(value >= -two_to_31 && value < two_to_31)) {
        return false;
    }
    out = static_cast<std::int32_t>(value);
    return true;
}

// Coded layers and masks have to pass through here before they reach a scaler, which works on raw
// rows.
KEL_Engine* decoded(KEL_Manager& manager, KEL_Engine* engine) {
    return KEL_DecodeToRaw(manager, KEL_DecodeToRaw::default_types()).engine(engine);
}

}  // namespace

KEL_ComposeMLTImage::AttributeChecker::AttributeChecker(KEL_MLTImage* image)
    : color_type_(image->color().color_type()), bits_(image->color().bits()) {}

// Types are compared by index, not by address. The channel count is held against the colour type's
// own count, so a header with extra channels fails even when its colour type matches.
bool KEL_ComposeMLTImage::AttributeChecker::check_attributs(unsigned int bits,
                                                            const KEL_ColorType* color_type,
                                                            const KEL_DataType* data_type,
                                                            unsigned int channels) const {
    return data_type != nullptr && color_type != nullptr &&
           data_type->index() == data_type_->index() &&
           color_type->index() == color_type_->index() && bits == bits_ &&
           channels == color_type_->channels();
}

bool KEL_ComposeMLTImage::AttributeChecker::check_engine(const KEL_Engine* engine) const {
    const KEL_Header* h = engine == nullptr ? nullptr : engine->header();
    return h != nullptr && check_attributs(h->bits, h->color_type(), h->data_type(), h->channels);
}

// A colour value is compared by colour type and depth alone; its data type is set later, in
// create_constant_data().
bool KEL_ComposeMLTImage::AttributeChecker::check_color(const KEL_ColorValue& color) const {
    return color.color_type() != nullptr && color.color_type()->index() == color_type_->index() &&
           color.bits() == bits_;
}

// Hidden layers pass whatever their format, since they are never laid down. The mask is not
// compared with the background, as its format may differ from the image's.
bool KEL_ComposeMLTImage::AttributeChecker::visit_masked_image(KEL_MLTMaskedImage* layer, long,
                                                               long) {
    return !layer->visible() || check_engine(layer->image());
}

bool KEL_ComposeMLTImage::AttributeChecker::visit_unmasked_image(KEL_MLTUnmaskedImage* layer, long,
                                                                 long) {
    return !layer->visible() || check_engine(layer->image());
}

bool KEL_ComposeMLTImage::AttributeChecker::visit_masked_color(KEL_MLTMaskedColor* layer, long,
                                                               long) {
    return !layer->visible() || check_color(layer->color());
}

bool KEL_ComposeMLTImage::AttributeChecker::visit_unmasked_color(KEL_MLTUnmaskedColor* layer, long,
                                                                 long) {
    return !layer->visible() || check_color(layer->color());
}

KEL_ComposeMLTImage::KEL_ComposeMLTImage(KEL_Manager& manager) : KEL_EngineCreator(manager) {}

KEL_Engine* KEL_ComposeMLTImage::engine(KEL_MLTImage* image, KEL_Scale* scale, double x_factor,
                                        double y_factor) {
    // The negated comparison turns away NaN along with zero and negative factors.
    if (image == nullptr || !(x_factor > 0.0) || !(y_factor > 0.0)) {
        manager().status(KEL_ERROR_INVALID_PARAM, engine_name, path, line_engine_param);
        return nullptr;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!scaled_length(static_cast<double>(image->width()), x_factor, width) ||
        !scaled_length(static_cast<double>(image->height()), y_factor, height)) {
        manager().status(KEL_ERROR_INVALID_PARAM, engine_name, path, line_engine_size);
        return nullptr;
    }
    // A small page never vanishes: 1 pixel x 0.2 + 0.5 is 0.7, which is cut to 0 and raised to 1.
    // The layers still use the factors as given.
    return compose(image, scale, width == 0 ? 1 : width, height == 0 ? 1 : height, x_factor,
                   y_factor);
}

KEL_Engine* KEL_ComposeMLTImage::engine(KEL_MLTImage* image, KEL_Scale* scale, unsigned long width,
                                        unsigned long height) {
    // The page size is a divisor below, so an empty page is refused along with an empty target.
    if (image == nullptr || width == 0 || height == 0 || image->width() == 0 ||
        image->height() == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, engine_name, path, line_engine_param);
        return nullptr;
    }
    // The factors follow from the two sizes, each axis by itself: a page 200 wide made 300 wide
    // gives 1.5 for x, whatever y gets.
    return compose(image, scale, width, height,
                   static_cast<double>(width) / static_cast<double>(image->width()),
                   static_cast<double>(height) / static_cast<double>(image->height()));
}

bool KEL_ComposeMLTImage::check_src_condition(const AttributeChecker& checker) const {
    const unsigned int channels = checker.color_type()->channels();
    // With 1 bit, three-channel colour types are turned away, while 8 bits takes any channel
    // count.
    return checker.bits() == 8 || (checker.bits() == 1 && (channels == 1 || channels == 4));
}

// Runs the check, builds the chain and hands over its last engine. Both public overloads end here
// with a size of at least 1 x 1 and positive factors.
KEL_Engine* KEL_ComposeMLTImage::compose(KEL_MLTImage* image, KEL_Scale* scale, unsigned long width,
                                         unsigned long height, double x_factor, double y_factor) {
    AttributeChecker checker(image);
    // The check is a separate walk, so an unsuitable layer is found before any engine is built.
    if (!image->accept(checker) || !check_src_condition(checker)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, "KEL_ComposeMLTImage::compose()", path,
                         line_not_supported);
        return nullptr;
    }
    // Lives on the stack and may be what scale_ points to, so scale_ must not outlast this call.
    KEL_ScaleLI linear(manager());
    image_ = image;
    scale_ = scale != nullptr ? scale : &linear;
    x_factor_ = x_factor;
    y_factor_ = y_factor;
    // The background is the first link of the chain; for a page without visible layers it is also
    // the result.
    current_ = create_constant_data(image->color(), width, height);
    const bool visited = image->accept(*this);
    // Saved before the members are reset, which happens on failure too so that no stale pointers
    // remain for a later call.
    KEL_Engine* last = current_;
    image_ = nullptr;
    scale_ = nullptr;
    current_ = nullptr;
    if (!visited || last == nullptr) {
        return nullptr;
    }
    image->destroy();  // the layers' engines stay in the chain
    return last;
}

// The size comes from the layer's region, the position from the visitor's x and y. With factor
// 0.5, a region 101 wide at x = -5 gets width 51 and px = -3. Unlike the page size, a layer size
// of 0 is not raised to 1.
bool KEL_ComposeMLTImage::size_and_position(const KEL_MLTData& layer, long x, long y,
                                            std::uint32_t& width, std::uint32_t& height,
                                            std::int32_t& px, std::int32_t& py) const {
    const KEL_MLTData::Region& region = layer.region();
    if (!scaled_length(static_cast<double>(region.width()), x_factor_, width) ||
        !scaled_length(static_cast<double>(region.height()), y_factor_, height) ||
        !scaled_position(x, x_factor_, px) || !scaled_position(y, y_factor_, py)) {
        manager().status(KEL_ERROR_INVALID_PARAM, engine_name, path, line_layer_size);
        return false;
    }
    return true;
}

// Serves both for the page background and for colour layers, which is why the size is a separate
// argument.
KEL_Engine* KEL_ComposeMLTImage::create_constant_data(const KEL_ColorValue& color,
                                                      unsigned long width,
                                                      unsigned long height) const {
    KEL_Header header(manager());
    header.width = width;
    header.height = height;
    header.bits = color.bits();
    header.channels = color.channels();
    if (!header.color_type(color.color_type()) || !header.data_type(KEL_DataType::u_integer_id)) {
        return nullptr;
    }
    return KEL_ConstantColor(manager()).engine(header, color.components());
}

bool KEL_ComposeMLTImage::overwrite(KEL_Engine* operand, KEL_Engine* mask, std::int32_t px,
                                    std::int32_t py) {
    KEL_Overwrite op(manager());
    // The new engine takes the old end of the chain as its input and becomes the end itself, so
    // layers visited later lie on top. On failure current_ is null, and the false result stops the
    // walk.
    current_ = mask == nullptr ? op.engine(current_, operand, px, py)
                               : op.engine(current_, operand, mask, px, py);
    return current_ != nullptr;
}

// Common path of the four layer kinds, which differ in how operand and mask are made. Both are
// asked for the full scaled size and then cut by the same window, so mask and content stay aligned
// pixel for pixel.
template <class Operand, class Mask>
bool KEL_ComposeMLTImage::lay(const KEL_MLTData& layer, long x, long y, Operand operand,
                              Mask mask) {
    if (!layer.visible()) {
        return true;
    }
    std::uint32_t w = 0, h = 0;
    std::int32_t px = 0, py = 0;
    if (!size_and_position(layer, x, y, w, h, px, py)) {
        return false;
    }
    KEL_Engine* scaled_mask = nullptr;
    // False means that a mask was needed but could not be made; true with a null result means that
    // the layer has none.
    if (!mask(w, h, scaled_mask)) {
        return false;
    }
    const Window window = on_page(w, h, px, py);
    // A missing mask skips the cut, while a null result from the cut is a failure and must not be
    // taken for an unmasked layer.
    if (scaled_mask != nullptr && (scaled_mask = cropped(scaled_mask, window)) == nullptr) {
        return false;
    }
    KEL_Engine* scaled = operand(w, h);
    scaled = scaled == nullptr ? nullptr : cropped(scaled, window);
    // The window's position is used, not px and py, because cutting columns or rows off the front
    // moves the layer's start.
    return scaled != nullptr && overwrite(scaled, scaled_mask, window.px, window.py);
}

// The part of a w x h layer at (px, py) that lands on the page, at least one pixel: the rest
// is never shown, and the scalers only make the rows they are asked for.
KEL_ComposeMLTImage::Window KEL_ComposeMLTImage::on_page(std::uint32_t w, std::uint32_t h,
                                                         std::int32_t px, std::int32_t py) const {
    // Handles one axis. A length of 100 at -30 on a page of 50 drops 30 in front, is placed at 0
    // and keeps 50.
    const auto keep = [](std::int64_t length, std::int64_t at, std::int64_t page,
                         std::int64_t& from, std::int32_t& placed) {
        // Held to length - 1 so that a pixel remains when the layer lies wholly before the page:
        // length 10 at -30 gives from = 9 and placed = -21.
        from = at < 0 ? std::min(-at, length - 1) : 0;
        placed = static_cast<std::int32_t>(at + from);
        // At least 1 is kept for a layer behind the page too: length 10 at 60 on a page of 50
        // gives -10, raised to 1. The upper bound is never below 1, because from stays under
        // length and the caller has excluded a length of 0.
        return static_cast<std::uint64_t>(
            std::clamp(page - at - from, std::int64_t{1}, length - from));
    };
    const KEL_Header* page = current_ == nullptr ? nullptr : current_->header();
    if (page == nullptr || w == 0 || h == 0) {
        return Window{0, 0, w, h, px, py};  // nothing to cut; the scaler or overwrite reports
    }
    Window window;
    window.width = keep(w, px, static_cast<std::int64_t>(page->width), window.x, window.px);
    window.height = keep(h, py, static_cast<std::int64_t>(page->height), window.y, window.py);
    return window;
}

KEL_Engine* KEL_ComposeMLTImage::cropped(KEL_Engine* scaled, const Window& window) {
    const KEL_Header* header = scaled->header();
    // A layer that lies wholly on the page needs no cut, so no extra engine joins the chain.
    if (header != nullptr && window.x == 0 && window.y == 0 && window.width == header->width &&
        window.height == header->height) {
        return scaled;
    }
    return KEL_Crop(manager()).engine(scaled, static_cast<unsigned long>(window.x),
                                      static_cast<unsigned long>(window.y), window.width,
                                      window.height);
}

namespace {

// A mask decoded to raw rows and scaled by nearest neighbour; false when it cannot be.
auto scaled_mask_of(KEL_Manager& manager, KEL_Engine* mask) {
    // Nothing is decoded until lay() calls this, after its visibility test, so a hidden layer
    // builds no mask engines. Nearest neighbour copies existing pixels, so mask values are not
    // blended, whichever scale was chosen for the images.
    return [&manager, mask](std::uint32_t w, std::uint32_t h, KEL_Engine*& out) {
        KEL_Engine* raw = decoded(manager, mask);
        out = raw == nullptr ? nullptr
                             : KEL_ScaleNN(manager).engine(raw, static_cast<unsigned long>(w),
                                                           static_cast<unsigned long>(h));
        return out != nullptr;
    };
}

// Leaves the result null and reports success, which lay() reads as a layer without a mask.
bool no_mask(std::uint32_t, std::uint32_t, KEL_Engine*&) { return true; }

}  // namespace

// The image is painted over the whole of its region, as no mask limits it.
bool KEL_ComposeMLTImage::visit_unmasked_image(KEL_MLTUnmaskedImage* layer, long x, long y) {
    return lay(
        *layer, x, y,
        [this, layer](std::uint32_t w, std::uint32_t h) {
            return scaled_image(layer->image(), w, h);
        },
        no_mask);
}

// Image and mask may be scaled by different methods, but to the same w x h, so they cover the same
// area.
bool KEL_ComposeMLTImage::visit_masked_image(KEL_MLTMaskedImage* layer, long x, long y) {
    return lay(
        *layer, x, y,
        [this, layer](std::uint32_t w, std::uint32_t h) {
            return scaled_image(layer->image(), w, h);
        },
        scaled_mask_of(manager(), layer->mask()));
}

bool KEL_ComposeMLTImage::visit_unmasked_color(KEL_MLTUnmaskedColor* layer, long x, long y) {
    return lay(
        *layer, x, y,
        [this, layer](std::uint32_t w, std::uint32_t h) {
            // A flat colour needs no scaler; it is generated directly at the scaled size.
            return create_constant_data(layer->color(), w, h);
        },
        no_mask);
}

// The colour fills the whole scaled region and the mask decides where it shows.
bool KEL_ComposeMLTImage::visit_masked_color(KEL_MLTMaskedColor* layer, long x, long y) {
    return lay(
        *layer, x, y,
        [this, layer](std::uint32_t w, std::uint32_t h) {
            return create_constant_data(layer->color(), w, h);
        },
        scaled_mask_of(manager(), layer->mask()));
}

// Relies on scale_, which compose() sets for the duration of the walk, so this must not be called
// outside it.
KEL_Engine* KEL_ComposeMLTImage::scaled_image(KEL_Engine* image, std::uint32_t width,
                                              std::uint32_t height) {
    KEL_Engine* raw = decoded(manager(), image);
    return raw == nullptr ? nullptr
                          : scale_->engine(raw, static_cast<unsigned long>(width),
                                           static_cast<unsigned long>(height));
}

}  // namespace kel
