/*
 * Takes a page whose data is already coded and builds the engine that writes it into a PDF
 * storage. A layered image is first checked layer by layer with a visitor, then turned into an AMF
 * stream and passed to the overload that takes an engine. That overload also serves callers who
 * hold a coded stream already. For a linearized storage it must know the layer count before the
 * page starts, so a layered stream is branched, one branch is read through in memory and counted,
 * and the other is written. The caller runs the returned engine with execute() and then destroys
 * it.
 */
#include "kel/src/qvextension/pdf/public/kel_writepdfcode.h"

#include "kel/src/core/colorvalue/public/kel_colorvalue.h"
#include "kel/src/core/storage/public/kel_writestorage.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/manager/public/kel_manager.h"
#include "kel/src/qvextension/amf/public/kel_amftomltimage.h"
#include "kel/src/qvextension/amf/public/kel_mltimagetoamf.h"
#include "kel/src/qvextension/amf/public/kel_writeamfoption.h"
#include "kel/src/qvextension/mltimage/public/kel_mltimage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedimage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedimage.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfcodeengine.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorageimplcore.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorageimpllinear.h"

namespace kel {

namespace {

constexpr const char* kEngine = "KEL_WritePDFCode::engine()";
// Compared with the pages already finished: with 8190 finished another page may still start, with
// 8191 it is refused.
constexpr unsigned kMaxEndedPages = 8190;

// A flat colour passes with 8 bits per channel, as three channels of YCbCr, sRGB or Adobe RGB, or
// as one channel of gray. Four-channel CMYK fails both channel tests.
bool layer_colour(const KEL_ColorValue& c) {
    if (c.bits() != 8) return false;
    const KEL_ColorType* t = c.color_type();
    if (c.channels() == 3) {
        return t == KEL_ColorType::ycbcr() || t == KEL_ColorType::s_rgb() ||
               t == KEL_ColorType::adobe_rgb();
    }
    return c.channels() == 1 && t == KEL_ColorType::gray();
}

// Folds a null engine into a null header, so callers need a single test for both.
const KEL_Header* header_of(const KEL_Engine* engine) {
    return engine != nullptr ? engine->header() : nullptr;
}

}  // namespace

// A picture with a mask passes only while it is hidden; a visible one makes the whole image
// unsupported.
bool AttributeChecker::visit_masked_image(KEL_MLTMaskedImage* layer, long, long) {
    return layer != nullptr && !layer->visible();
}

bool AttributeChecker::visit_masked_color(KEL_MLTMaskedColor* layer, long, long) {
    if (layer == nullptr) return false;
    // A hidden layer passes before its mask or colour is looked at, so those may be of a kind
    // refused elsewhere.
    if (!layer->visible()) return true;
    const KEL_Header* mask = header_of(layer->mask());
    // The mask has to be one bit, one channel, without a palette and coded as MMR.
    return mask != nullptr && mask->data_type() == KEL_DataType::u_integer_id &&
           mask->palette().is_empty() && mask->bits == 1 && mask->channels == 1 &&
           mask->encode_type() == KEL_EncodeType::mmr() && layer_colour(layer->color());
}

bool AttributeChecker::visit_unmasked_image(KEL_MLTUnmaskedImage* layer, long, long) {
    if (layer == nullptr) return false;
    if (!layer->visible()) return true;
    const KEL_Header* h = header_of(layer->image());
    // Stricter than the flat colours: a picture must be 8-bit JPEG in gray or YCbCr, so an sRGB
    // picture fails where an sRGB flat colour passes.
    return h != nullptr && h->data_type() == KEL_DataType::u_integer_id &&
           h->palette().is_empty() && h->bits == 8 && h->encode_type() == KEL_EncodeType::jpeg() &&
           (h->color_type() == KEL_ColorType::gray() || h->color_type() == KEL_ColorType::ycbcr());
}

bool AttributeChecker::visit_unmasked_color(KEL_MLTUnmaskedColor* layer, long, long) {
    if (layer == nullptr) return false;
    return !layer->visible() || layer_colour(layer->color());
}

KEL_Engine* KEL_WritePDFCode::engine(KEL_MLTImage* image, KEL_WritePDFStorage* storage,
                                     const KEL_PDFAttributes& attributes) {
    if (image == nullptr || storage == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, kEngine, __FILE__, __LINE__);
        return nullptr;
    }
    // The layers are checked before the conversion, so an unsupported image is reported without
    // any AMF engine being built.
    AttributeChecker checker;
    if (!image->accept(checker)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, kEngine, __FILE__, __LINE__);
        return nullptr;
    }
    const KEL_WriteAMFOption amf(attributes.x_resolution(), attributes.y_resolution(), 0);
    // If the conversion yields null, the overload below finds no header and reports
    // KEL_ERROR_INVALID_PARAM.
    return engine(KEL_MLTImageToAMF(manager()).engine(image, amf), storage, attributes);
}

// Stores the layer count in the storage and returns the branch still to be read, or null if the
// count could not be made. After this call the page must be read from the returned branch, not
// from upstream.
KEL_Engine* KEL_WritePDFCode::count_layers(KEL_Engine* upstream,
                                           KEL_WritePDFStorageImplLinear& storage) {
    KEL_Vector<KEL_Engine*> readers = upstream->branch(2);
    if (readers.size() != 2) return nullptr;
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(manager(), 4096);
    if (memory == nullptr) return nullptr;
    bool counted = false;
    KEL_Engine* writer =
        KEL_WriteStorage(manager()).engine(readers[1], memory, 0, 0, 0, KEL_Endian::little);
    if (writer != nullptr) {
        // The stream has to be in memory in full before it can be opened for reading below.
        while (writer->execute()) {
        }
        writer->destroy();
        KEL_InputStorage* input = memory->create_input();
        KEL_MLTImage* image =
            input != nullptr ? KEL_AMFToMLTImage(manager()).mlt_image(input) : nullptr;
        if (image != nullptr) {
            // The count starts at one and grows by one for each step of the iterator, so two steps
            // store 3.
            std::int32_t layers = 1;
            for (KEL_MLTIterator at = image->begin(); at != image->end(); ++at) ++layers;
            storage.first_page_layers(layers);
            // Taken down in reverse order of making: the image, then the input it was read from,
            // then the memory under both.
            image->destroy();
            counted = true;
        }
        kel_destroy(input);
    }
    memory->destroy();
    return counted ? readers[0] : nullptr;
}

KEL_Engine* KEL_WritePDFCode::engine(KEL_Engine* upstream, KEL_WritePDFStorage* storage,
                                     const KEL_PDFAttributes& attributes) {
    const KEL_Header* header = header_of(upstream);
    if (header == nullptr || storage == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, kEngine, __FILE__, __LINE__);
        return nullptr;
    }
    // The cast is unchecked, so the storage must be an implementation derived from
    // KEL_WritePDFStorageImplCore.
    const auto* core = static_cast<const KEL_WritePDFStorageImplCore*>(storage);
    if (core->finished_pages() > kMaxEndedPages) {
        manager().status(KEL_WARNING_INVALID_OPERATION, kEngine, __FILE__, __LINE__);
        return nullptr;
    }
    // Null for a storage that is not linearized, which then skips the palette test and the layer
    // count.
    auto* linear = dynamic_cast<KEL_WritePDFStorageImplLinear*>(storage);
    KEL_Engine* reader = upstream;
    if (linear != nullptr) {
        // Palette pages are refused for a linearized file only; in a plain one
        // KEL_WritePDFCodeEngine decides whether it takes them.
        if (!header->palette().is_empty()) {
            manager().status(KEL_ERROR_NOT_SUPPORTED, kEngine, __FILE__, __LINE__);
            return nullptr;
        }
        // The library reads the layer count of every page it is handed, and takes one off
        // for each layered page, so each page gets its own.
        linear->first_page_layers(1);
        if (header->encode_type() == KEL_EncodeType::qv_mrcs()) {
            reader = count_layers(upstream, *linear);
            if (reader == nullptr) return nullptr;
            // The header must come from the same engine as the source buffer, which is now the
            // branch.
            header = reader->header();
        }
    }
    KEL_SrcBuffer* src = reader->src_buffer();
    if (src == nullptr) return nullptr;
    // initiate() checks the coding and starts the page in the storage, so the page is open before
    // the first execute().
    auto* sink = build<KEL_WritePDFCodeEngine>(
        [&](KEL_WritePDFCodeEngine& e) { return e.initiate(header, src, storage, attributes); });
    return add_engine(sink, src, nullptr);
}

}  // namespace kel
