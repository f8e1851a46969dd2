// The thumbnail chain of a KVD page: the coded page decoded (at a reduced size where JPEG
// allows it), reduced by whole factors, scaled to the exact size and, in colour, turned into
// sRGB and sharpened.

#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/convert1to8xnbits/public/kel_convert1to8xnbits.h"
#include "kel/src/core/decodetoraw/public/kel_decodetoraw.h"
#include "kel/src/core/filter/public/kel_kernel.h"
#include "kel/src/core/filter/public/kel_symmetricconvolution.h"
#include "kel/src/core/jpeg/public/kel_decodejpeg.h"
#include "kel/src/core/jpeg/public/kel_decodejpegoption.h"
#include "kel/src/core/scale/public/kel_scaleiar.h"
#include "kel/src/core/scale/public/kel_scalepp.h"
#include "kel/src/core/storage/public/kel_writestorage.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/qvextension/amf/public/kel_amftomltimage.h"
#include "kel/src/qvextension/composemltimage/public/kel_composemltimage.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdcode.h"
#include "kel/src/qvextension/mltimage/public/kel_mltimage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltimageunifyattributes.h"

namespace kel {

namespace {

// Sums to 1: the flat areas keep their level.
constexpr double kSharpen[9] = {-1.0 / 16, -1.0 / 8,  -1.0 / 16, -1.0 / 8, 7.0 / 4,
                                -1.0 / 8,  -1.0 / 16, -1.0 / 8,  -1.0 / 16};

// Gives the largest whole divisor that still leaves at least `to` samples: from 2480 to 200 it is
// 12, and 2480 / 12 is still above 200. A source smaller than the target, such as 150 for 200,
// gives a quotient of 0, which is raised to 1. `to` is the divisor and must not be zero.
unsigned long whole_factor(std::uint64_t from, unsigned long to) {
    const std::uint64_t f = from / to;
    return f > 0 ? static_cast<unsigned long>(f) : 1UL;
}

}  // namespace

// Flattens a layered page by a round trip through memory: the coded page is written out in full,
// read back as a layer tree, brought to uniform attributes and composed into one engine. The
// result is null when a stage yields nothing.
KEL_Engine* KEL_WriteKVDCode::decode_layered(KEL_Engine* coded) {
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(manager(), 4096);
    if (memory == nullptr) return nullptr;
    KEL_Engine* flat = nullptr;
    KEL_Engine* writer =
        KEL_WriteStorage(manager()).engine(coded, memory, 0, 0, 0, KEL_Endian::little);
    if (writer != nullptr) {
        // The writer runs to its end before the input is opened, because the tree is read from the
        // stored bytes.
        while (writer->execute()) {
        }
        writer->destroy();
        KEL_InputStorage* input = memory->create_input();
        KEL_MLTImage* image =
            input != nullptr ? KEL_AMFToMLTImage(manager()).mlt_image(input) : nullptr;
        KEL_MLTImage* unified =
            image != nullptr ? KEL_MLTImageUnifyAttributes(manager()).unify(image) : nullptr;
        if (unified != nullptr) {
            flat = KEL_ComposeMLTImage(manager()).engine(unified, nullptr, 1.0, 1.0);
        } else if (image != nullptr) {
            // unify destroys its source only on success, so after a failure the image still has to
            // be destroyed here.
            image->destroy();
        }
        kel_destroy(input);
    }
    memory->destroy();
    return flat;
}

// The header's encode type picks the decoder. The size matters only for JPEG, where it sets the
// decoder's scale ratio and so leaves less reduction to scale.
KEL_Engine* KEL_WriteKVDCode::decode(KEL_Engine* coded, Size size) {
    const KEL_Header* h = coded->header();
    if (h->encode_type() == KEL_EncodeType::qv_mrcs()) return decode_layered(coded);
    if (h->encode_type() == KEL_EncodeType::jpeg()) {
        const auto ratio =
            static_cast<KEL_DecodeJPEGOption::ScaleRatio>(jpeg_scale_ratio(*h, size));
        const KEL_DecodeJPEGOption option(manager(), nullptr, 0, ratio);
        return KEL_DecodeJPEG(manager()).engine(coded, option);
    }
    return KEL_DecodeToRaw(manager(), KEL_DecodeToRaw::default_types()).engine(coded);
}

// A null from decode comes back as null. Accepted are one channel of 1 or 8 bits and three
// channels of 8 bits; four channels, for example, give null.
KEL_Engine* KEL_WriteKVDCode::scale(KEL_Engine* decoded, Size size) {
    const KEL_Header* h = decoded != nullptr ? decoded->header() : nullptr;
    if (h == nullptr) return nullptr;
    const bool bilevel = h->bits == 1 && h->channels == 1;
    const bool colour = h->bits == 8 && h->channels == 3;
    if (!bilevel && !colour && !(h->bits == 8 && h->channels == 1)) return nullptr;
    KEL_Engine* e = decoded;
    // One bit cannot hold the grey levels that scaling down produces, so the samples are widened
    // first. The bilevel test uses the decoded header because e has 8 bits per sample afterwards.
    if (bilevel) {
        e = KEL_Convert1To8xNBits(manager()).engine(e, KEL_DataType::u_integer_id, 8, 255, 0);
        if (e == nullptr) return nullptr;
    }
    const std::uint64_t width = e->header()->width;
    const std::uint64_t height = e->header()->height;
    e = KEL_ScaleIAR(manager()).engine(e, whole_factor(width, size.width),
                                       whole_factor(height, size.height));
    // Whole factors seldom land on the target: 2480 reduced by 12 leaves about 206 samples, and
    // this step makes them exactly 200.
    if (e != nullptr) e = KEL_ScalePP(manager()).engine(e, size.width, size.height);
    if (e == nullptr || !colour) return e;
    // The conversion precedes the sharpening, so the kernel works on the final sRGB values.
    e = KEL_ColorSpace(manager()).engine(e, KEL_ColorType::s_rgb());
    if (e == nullptr) return nullptr;
    // The centre weighs 7/4 and its eight neighbours -3/4 together: a sample of 120 among
    // neighbours of 100 becomes 210 - 75 = 135, so a difference of 20 grows to 35.
    KEL_Kernel<double> kernel(manager());
    kernel.width = 3;
    kernel.height = 3;
    kernel.center_x = 1;
    kernel.center_y = 1;
    if (!kernel.value(kSharpen)) return nullptr;
    return KEL_SymmetricConvolution(manager()).engine(e, kernel, false, false);
}

}  // namespace kel
