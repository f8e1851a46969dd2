/*
 * Turns a stream of one page header, a run of objects and a trailer into a KEL_MLTImage. The
 * objects are read in full first; then an empty page is created, and dictionary, thumbnail and
 * palette objects are taken out of the vector, so that what remains can be turned into layers one
 * for one. The first layer becomes the root and the later ones are placed relative to it. While
 * layers are built, a shared Depth collects the widest colour type and bit depth, and the
 * background is set last because it depends on that result. Failures are reported through the
 * manager's status and a null or false return.
 */
#include "kel/src/qvextension/amf/public/kel_amftomltimage.h"

#include <cmath>
#include <cstring>

#include "kel/src/core/colorvalue/public/kel_colorvalue.h"
#include "kel/src/core/internal/public/kel_writeinternal.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/engine/public/kel_rewriteheader.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/qvextension/amf/public/kel_amfelements.h"
#include "kel/src/qvextension/amf/public/kel_amfwords.h"
#include "kel/src/qvextension/mltimage/public/kel_mltimage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedimage.h"

namespace kel {

namespace {

constexpr const char* kName = "KEL_AMFToMLTImage::mlt_image()";
constexpr const char* kRegion = "KEL_AMFToMLTImage::mlt_image() -> set_region()";

// Lets callers tell a plain false result from a real error, since several calls here also return
// false when they have merely reached their end.
bool failed(const KEL_Manager& manager) { return (manager.status().code() & KEL_ERROR) != 0; }

// The cap is inclusive and only an upper bound. The parameters are 64-bit, so the sides are
// compared without being narrowed first.
bool within_max_side(std::int64_t columns, std::int64_t rows) {
    constexpr auto cap = static_cast<std::int64_t>(KEL_AMFToMLTImage::max_side);
    return columns <= cap && rows <= cap;
}

KEL_BasicString<char> text(KEL_Manager& manager, const char* value) {
    KEL_BasicString<char> s(manager);
    s.assign(value);
    return s;
}

// Destroys a page that was not handed out.
struct PageGuard {
    KEL_MLTImage* page;
    // Runs on every early return of mlt_image(). After release() the pointer is null, so
    // kel_destroy is then called with null and the page handed out stays alive.
    ~PageGuard() { kel_destroy(page); }
    KEL_MLTImage* release() {
        KEL_MLTImage* p = page;
        page = nullptr;
        return p;
    }
};

// Where an object lies on the page (before it is made relative to the root layer).
bool object_region(KEL_Manager& manager, const KEL_AMFObject& o, KEL_MLTData::Region& region) {
    // A position comes in one of two forms: whole numbers in x, y, width and height, or the values
    // a to f. Nonzero width and height select the first form, and any nonzero a to f beside them
    // is contradictory data.
    if (o.width != 0 && o.height != 0) {
        if (o.a != 0 || o.b != 0 || o.c != 0 || o.d != 0 || o.e != 0 || o.f != 0) {
            manager.status(KEL_ERROR_INVALID_DATA, kRegion, __FILE__, __LINE__);
            return false;
        }
        if (!within_max_side(o.width, o.height)) {
            manager.status(KEL_ERROR_NOT_SUPPORTED, kRegion, __FILE__, __LINE__);
            return false;
        }
        region.x_start = o.x;
        region.y_start = o.y;
        // Region ends are inclusive, hence the minus one: x 10 with width 100 covers columns 10 to
        // 109. The widening cast comes before the addition so that the sum is made in 64 bits.
        region.x_end = region.x_start + static_cast<std::int64_t>(o.width) - 1;
        region.y_end = region.y_start + static_cast<std::int64_t>(o.height) - 1;
        return true;
    }
    // Only a layout with o.a positive, o.d negative and o.b and o.c zero can be expressed as a
    // plain region. Zero in o.a or o.d passes here and is refused below as invalid data, not as
    // unsupported.
    if (o.a < 0 || o.b != 0 || o.c != 0 || o.d > 0) {
        manager.status(KEL_ERROR_NOT_SUPPORTED, kRegion, __FILE__, __LINE__);
        return false;
    }
    // A negative translation would put the layer before the page's first column or row; no
    // layer reaches beyond what a page can hold.
    constexpr float limit = 2147483648.0f;
    // Must hold before the casts below, because converting a float that does not fit the integer
    // type is undefined behaviour. NaN fails these comparisons too, so it ends up rejected.
    const bool in_page = o.a < limit && -o.d < limit && o.e < limit && o.f + o.d < limit;
    // A width without a height, or the reverse, also lands here, since the first form needs both.
    if (o.width != 0 || o.height != 0 || o.a == 0 || o.d == 0 || o.e < 0 || o.f + o.d < 0 ||
        !in_page) {
        manager.status(KEL_ERROR_INVALID_DATA, kRegion, __FILE__, __LINE__);
        return false;
    }
    // Adding one half before the truncating cast rounds to the nearest whole number: 99.6 becomes
    // 100 and 99.4 becomes 99. This relies on the value not being negative, which the checks above
    // ensure.
    const auto columns = static_cast<std::int64_t>(o.a + 0.5f);
    const auto rows = static_cast<std::int64_t>(0.5f - o.d);
    if (!within_max_side(columns, rows)) {
        manager.status(KEL_ERROR_NOT_SUPPORTED, kRegion, __FILE__, __LINE__);
        return false;
    }
    region.x_start = static_cast<std::int64_t>(o.e + 0.5f);
    // The first row is o.f + o.d, because o.d is negative and its size is the height. With o.f 300
    // and o.d -200 the layer has 200 rows, from 100 to 299.
    region.y_start = static_cast<std::int64_t>(o.f + o.d + 0.5f);
    region.x_end = region.x_start + columns - 1;
    region.y_end = region.y_start + rows - 1;
    return true;
}

}  // namespace

// ---- the stream -----------------------------------------------------------------------------

KEL_MLTImage* KEL_AMFToMLTImage::mlt_image(KEL_InputStorage* storage) {
    if (storage == nullptr || storage->closed()) {
        manager().status(KEL_ERROR_INVALID_PARAM, kName, __FILE__, __LINE__);
        return nullptr;
    }
    KEL_AMFHeader header(manager());
    KEL_AMFObjectVector objects(manager());
    // The order matters: both calls read from the same storage, and the objects follow the header.
    if (!header.restore(storage) || !restore_objects(storage, objects)) {
        return nullptr;
    }
    return mlt_image(header, objects);
}

bool KEL_AMFToMLTImage::restore_objects(KEL_InputStorage* storage, KEL_AMFObjectVector& objects) {
    for (;;) {
        // The slot is added before it is known whether another object follows, so the vector holds
        // one blank entry too many until the pop_back below.
        KEL_AMFObject* object = objects.push_back_new_object();
        if (object == nullptr) {
            return false;
        }
        if (object->restore(storage)) {
            if (KEL_AMFDef::is_reserved(object->compression)) {
                manager().status(KEL_ERROR_NOT_SUPPORTED, kName, __FILE__, __LINE__);
                return false;
            }
            continue;
        }
        // A failed restore without an error status means that the objects have ended. With an
        // error it is a real failure, and the trailer must not be tried.
        if (failed(manager())) {
            return false;
        }
        // Drops the blank entry first, as the count check below uses the vector's size.
        objects.pop_back();
        KEL_AMFTrailer trailer(manager());
        if (!trailer.restore(storage)) {
            return false;
        }
        // The trailer's count is one more than the number of objects: three objects need a count
        // of 4.
        if (trailer.count != objects.size() + 1) {
            manager().status(KEL_ERROR_INVALID_DATA,
                             "KEL_AMFToMLTImage::mlt_image() - number of objects is mismatch",
                             __FILE__, __LINE__);
            return false;
        }
        return true;
    }
}

// ---- the page -------------------------------------------------------------------------------

KEL_MLTImage* KEL_AMFToMLTImage::mlt_image(const KEL_AMFHeader& header,
                                           KEL_AMFObjectVector& objects) {
    if (!within_max_side(header.width, header.height)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, kName, __FILE__, __LINE__);
        return nullptr;
    }
    // The page needs a colour at creation, but the right one is known only after the layers are
    // built. This one-bit value stands until set_background() replaces it.
    KEL_Vector<unsigned int> zero(manager(), 1, 0);
    KEL_ColorValue provisional(manager(), 1, KEL_ColorType::gray_reverse(), zero);
    PageGuard guard{KEL_MLTImage::create(manager(), header.width, header.height, provisional)};
    // Side objects must be gone before add_layers(), which makes a layer of whatever is still in
    // the vector.
    if (guard.page == nullptr || !store_page_attributes(*guard.page, header) ||
        !take_side_objects(*guard.page, objects)) {
        return nullptr;
    }
    // Starts at the lowest depth, so that any deeper layer replaces it. A page without layers
    // keeps these values for its background.
    Depth depth{KEL_ColorType::gray_reverse(), 1};
    if (!add_layers(*guard.page, objects, depth) || !set_background(*guard.page, depth)) {
        return nullptr;
    }
    return guard.release();
}

bool KEL_AMFToMLTImage::store_page_attributes(KEL_MLTImage& page, const KEL_AMFHeader& header) {
    const struct {
        const char* name;
        double value;
    } values[] = {{"X_RESOLUTION", static_cast<double>(header.x_resolution)},
                  {"Y_RESOLUTION", static_cast<double>(header.y_resolution)},
                  {"PAGE_ROTATION", static_cast<double>(header.rotation)}};
    for (const auto& v : values) {
        // The attribute is given a type, a byte count and an address, so the header values are
        // converted to double beforehand to match the real type.
        if (!page.attribute(text(manager(), v.name), KEL_MLTAttributeValue::real, sizeof v.value,
                            &v.value)) {
            return false;
        }
    }
    return true;
}

// Dictionary, thumbnail and palette objects become page attributes or relabel their target.
bool KEL_AMFToMLTImage::take_side_objects(KEL_MLTImage& page, KEL_AMFObjectVector& objects) {
    unsigned long at = 0;
    // The index advances only past objects that are kept. After an erase the loop continues from
    // the index erase returns, and the object reference must not be used any more.
    while (at < objects.size()) {
        const KEL_AMFObject& object = *objects[at];
        if (object.type == KEL_AMFDef::jbig2_dictionary) {
            const KEL_BasicString<char> key = text(manager(), "JBIG2_dict");
            // The attribute itself serves as the record that a dictionary was already taken, so a
            // second one is refused instead of overwriting the first.
            if (page.attribute(key).is_valid()) {
                manager().status(KEL_ERROR_NOT_SUPPORTED,
                                 "KEL_AMFToMLTImage::mlt_image() - multiple jpeg2_dic", __FILE__,
                                 __LINE__);
                return false;
            }
            if (!page.attribute(key, KEL_MLTAttributeValue::opaque, object.data_length,
                                object.data_buffer)) {
                return false;
            }
            at = objects.erase(at);
        } else if (object.type == KEL_AMFDef::thumbnail) {
            if (!take_thumbnail(page, object)) {
                return false;
            }
            at = objects.erase(at);
        } else if (object.type == KEL_AMFDef::palette) {
            // The palette is erased only after it has been applied, because apply_palette() finds
            // the target at the next index. As a palette comes before its target, a thumbnail
            // already has its colours when the loop reaches it.
            if (!apply_palette(objects, at)) {
                return false;
            }
            at = objects.erase(at);
        } else {
            ++at;
        }
    }
    return true;
}

bool KEL_AMFToMLTImage::take_thumbnail(KEL_MLTImage& page, const KEL_AMFObject& object) {
    const KEL_BasicString<char> key = text(manager(), "THUMBNAIL");
    if (page.attribute(key).is_valid()) {
        manager().status(KEL_ERROR_INVALID_DATA,
                         "KEL_AMFToMLTImage::mlt_image() - multiple thumbnail", __FILE__, __LINE__);
        return false;
    }
    // The thumbnail is stored as a complete encoded file: its source is written into memory, read
    // back as bytes and attached to the page as an opaque attribute.
    const KEL_Header* header =
        object.data_source == nullptr ? nullptr : object.data_source->header();
    if (header == nullptr) {
        manager().status(KEL_ERROR_INVALID_DATA, kName, __FILE__, __LINE__);
        return false;
    }
    if (object.color_space == KEL_AMFDef::indexed && header->palette().is_empty()) {
        manager().status(KEL_ERROR_INVALID_DATA,
                         "KEL_AMFToMLTImage::mlt_image() - palette is empty", __FILE__, __LINE__);
        return false;
    }
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(manager(), 4096);
    if (memory == nullptr) {
        return false;
    }
    KEL_Engine* writer = KEL_WriteInternal(manager()).engine(object.data_source, memory);
    // The loop body is empty because each execute() call does a part of the work. It ends on
    // completion and on failure alike, which is why the status is checked right after.
    while (writer != nullptr && writer->execute()) {
    }
    // The input has to be created before the memory storage is destroyed, and it is read only
    // afterwards. A missing writer or an error leaves it null, so both cases share the cleanup
    // below.
    KEL_InputStorage* input =
        writer == nullptr || failed(manager()) ? nullptr : memory->create_input();
    kel_destroy(writer);
    memory->destroy();
    if (input == nullptr) {
        return false;
    }
    const long size = static_cast<long>(input->size());
    // Asks for at least one byte, so an empty result does not turn into a zero-sized allocation.
    auto* bytes = static_cast<unsigned char*>(manager().allocate(size > 0 ? size : 1));
    bool stored = false;
    if (bytes != nullptr) {
        if (!kel_amf_read_bytes(input, bytes, size)) {
            manager().status(KEL_ERROR_IO_ERROR,
                             "KEL_AMFToMLTImage::mlt_image() - cannot read thumbnail", __FILE__,
                             __LINE__);
        } else {
            stored = page.attribute(key, KEL_MLTAttributeValue::opaque, size, bytes);
        }
    }
    // Reached on success, read error and failed allocation alike, so the buffer and the input are
    // released in one place.
    manager().deallocate(bytes);
    input->destroy();
    return stored;
}

// The palette at `at` gives the next object its colours.
bool KEL_AMFToMLTImage::apply_palette(KEL_AMFObjectVector& objects, unsigned long at) {
    // A palette in the last position has nothing to colour: with three objects and `at` 2, the
    // target index 3 is out of range.
    if (at + 1 >= objects.size()) {
        manager().status(KEL_ERROR_INVALID_DATA,
                         "KEL_AMFToMLTImage::mlt_image() - unused palette data", __FILE__,
                         __LINE__);
        return false;
    }
    KEL_AMFObject& target = *objects[at + 1];
    // Two palettes in a row fail here as well, since the first would have the second as its
    // target.
    if (target.type != KEL_AMFDef::unmasked_image && target.type != KEL_AMFDef::thumbnail) {
        manager().status(KEL_ERROR_INVALID_DATA,
                         "KEL_AMFToMLTImage::mlt_image() - invalid palette target", __FILE__,
                         __LINE__);
        return false;
    }
    KEL_Header header(manager());
    // Both objects write to the same header, the target first, so that the palette's part is laid
    // over the image's description. Swapping the calls would let the image have the last word.
    if (target.data_source == nullptr || !target.kel_header(header) ||
        !objects[at]->kel_header(header)) {
        manager().status(KEL_ERROR_INVALID_DATA,
                         "KEL_AMFToMLTImage::mlt_image() - cannot create kel_header", __FILE__,
                         __LINE__);
        return false;
    }
    // The new source wraps the old one and presents the merged header, which is where the later
    // checks for an empty palette look.
    target.data_source = KEL_RewriteHeader(manager()).engine(target.data_source, header);
    return target.data_source != nullptr;
}

bool KEL_AMFToMLTImage::add_layers(KEL_MLTImage& page, KEL_AMFObjectVector& objects, Depth& depth) {
    for (unsigned long i = 0; i < objects.size(); ++i) {
        KEL_MLTNode* node = layer_node(*objects[i], page, depth);
        if (node == nullptr) {
            return false;
        }
        // The first object becomes the root; every later node is linked to that root, in the order
        // of the objects.
        const bool linked = page.root() == nullptr ? page.root(node) : node->append(page.root());
        if (!linked) {
            // A node that could not be linked belongs to nobody else and is destroyed here. Linked
            // nodes are left to the page.
            node->destroy();
            return false;
        }
    }
    return true;
}

KEL_MLTNode* KEL_AMFToMLTImage::layer_node(const KEL_AMFObject& object, const KEL_MLTImage& page,
                                           Depth& depth) {
    KEL_MLTData::Region region;
    if (!object_region(manager(), object, region)) {
        return nullptr;
    }
    // Later layers also carry their distance from the root: with the root starting at column 100,
    // a layer at 130 gets 30 and one at 80 gets -20. The root itself is left without an offset.
    if (page.root() != nullptr) {
        const KEL_MLTData::Region& root = page.root()->data()->region();
        region.x_offset(region.x_start - root.x_start);
        region.y_offset(region.y_start - root.y_start);
    }
    KEL_MLTData* layer = nullptr;
    const KEL_ColorType* color = nullptr;
    unsigned bits = 8;
    if (object.type == KEL_AMFDef::unmasked_image) {
        const KEL_Header* header =
            object.data_source == nullptr ? nullptr : object.data_source->header();
        if (header == nullptr) {
            manager().status(KEL_ERROR_INVALID_ATTRIBUTE, kName, __FILE__, __LINE__);
            return nullptr;
        }
        if (object.color_space == KEL_AMFDef::indexed && header->palette().is_empty()) {
            manager().status(KEL_ERROR_INVALID_DATA,
                             "KEL_AMFToMLTImage::mlt_image() - palette is empty", __FILE__,
                             __LINE__);
            return nullptr;
        }
        color = header->color_type();
        // For a paletted image the depth of the palette entries counts, not that of the indices:
        // 4-bit indices into an 8-bit palette give 8.
        bits = header->palette().is_empty() ? header->bits : header->palette().bits;
        layer = KEL_MLTUnmaskedImage::create(manager(), region, object.data_source);
    } else {
        KEL_Vector<unsigned int> components(manager());
        for (std::uint32_t c : object.components) {
            components.push_back(c);
        }
        KEL_ColorValue value(manager());
        color = KEL_AMFDef::kel_colortype(static_cast<KEL_AMFDef::ColorSpace>(object.color_space));
        if (!value.set(8, color, components)) {
            return nullptr;
        }
        // Whatever is neither an unmasked image nor an unmasked colour is built as a masked
        // colour, with the object's data source passed along with the colour.
        layer =
            object.type == KEL_AMFDef::unmasked_color
                ? static_cast<KEL_MLTData*>(KEL_MLTUnmaskedColor::create(manager(), region, value))
                : KEL_MLTMaskedColor::create(manager(), region, value, object.data_source);
    }
    KEL_MLTNode* node = layer == nullptr ? nullptr : KEL_MLTNode::create(manager(), layer);
    if (node == nullptr) {
        // Without a node nothing holds the layer, so it is destroyed here; it may also be null if
        // its own creation failed.
        kel_destroy(layer);
        return nullptr;
    }
    // More channels win, and bits decide only between equal channel counts; a full tie keeps the
    // earlier colour. The test must come before depth.bits is raised. The two maxima are separate:
    // an 8-bit gray layer followed by a 1-bit RGB one gives RGB with 8 bits.
    if (color->channels() > depth.color->channels() ||
        (color->channels() == depth.color->channels() && bits > depth.bits)) {
        depth.color = color;
    }
    depth.bits = bits > depth.bits ? bits : depth.bits;
    return node;
}

bool KEL_AMFToMLTImage::set_background(KEL_MLTImage& page, const Depth& depth) {
    KEL_ColorValue background(manager());
    bool made = false;
    // At 8 bits the background starts as gray_reverse zero and is converted to the page's colour
    // type. Otherwise it is built directly at one bit with the same value in each channel.
    if (depth.bits == 8) {
        KEL_Vector<unsigned int> zero(manager(), 1, 0);
        made = background.set(8, KEL_ColorType::gray_reverse(), zero) &&
               background.transform_to(depth.color);
    } else {
        // Gray counts in the opposite direction to gray_reverse, so 1 in gray matches the 0 used
        // for gray_reverse.
        const unsigned int value = depth.color == KEL_ColorType::gray() ? 1 : 0;
        KEL_Vector<unsigned int> components(manager(), depth.color->channels(), value);
        made = background.set(1, depth.color, components);
    }
    if (!made || !page.color(background)) {
        manager().status(KEL_ERROR_INVALID_ATTRIBUTE, kName, __FILE__, __LINE__);
        return false;
    }
    return true;
}

}  // namespace kel
