// The page job's file output: the output storage for the file type and the writers that bring
// the page into the form the type stores (black and white, gray or YCbCr) and code it.

#include <string>

#include "FWKImageProcess/MRVScnImgPrcs.h"
#include "kel/src/core/ccitt/public/kel_encodemmr.h"
#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/errordiffusion/public/kel_errordiffusion.h"
#include "kel/src/core/jfif/public/kel_writejfif.h"
#include "kel/src/core/jpeg/public/kel_encodejpeg.h"
#include "kel/src/core/jpeg/public/kel_encodejpegoption.h"
#include "kel/src/core/tiff/public/kel_writetiff.h"
#include "kel/src/core/tiff/public/kel_writetiffoption.h"
#include "kel/src/core/tiff/public/kel_writetiffstorage.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/container/public/kel_basicstring.h"
#include "kel/src/framework/io/public/kel_fileoutputstorage.h"
#include "kel/src/qvextension/kvd/public/kel_writekvd.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdstorage.h"
#include "kel/src/qvextension/pdf/public/kel_writepdf.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorage.h"
#include "platform/paths/InstallPaths.h"

namespace {

// These are the values writeImage_FileType may hold. Numbers without an entry, such as 1 and 5,
// are refused when the writer is chosen.
enum FileType : std::int32_t {
    kJpeg = 0,
    kTiff422 = 2,
    kTiff444 = 3,
    kPdf = 4,
    kKvd = 6,
    kTiff = 7
};
// Values from writeImage_PixelType. Others are not caught here: the JPEG writer refuses them,
// while pageForm lets them through unconverted.
enum PixelType : std::uint16_t { kBlackAndWhite = 0, kGray = 1, kColour = 2 };

constexpr const char* kEngineFailed = "engine init fail (is null)";
constexpr const char* kEncodeFailed = "encode init fail (is null)";
// Error diffusion with the second of the built-in kernels.
constexpr auto kDiffusionKernel = static_cast<kel::KEL_ErrorDiffusion::EDType>(1);

// The caller owns the returned encoder and has to destroy it. Quality comes from the parameters;
// the caller picks the chroma sampling.
kel::KEL_EncodeJPEG* jpegEncoder(kel::KEL_Manager& manager, const MRVLIPParams& info,
                                 kel::KEL_JPEGTypes::JPEG_SubSampling sampling) {
    const kel::KEL_EncodeJPEGOption option(manager, info.writeImage_Quality(), sampling, 0, false);
    return kel::KEL_EncodeJPEG::create(manager, option);
}

// True for the three TIFF types alone. PDF and KVD have storages of their own and are dealt with
// before this is asked.
bool multiPageType(std::int32_t type) {
    return type == kTiff422 || type == kTiff444 || type == kTiff;
}

}  // namespace

// The storage class chosen here has to match what the writer methods expect, because they recover
// it with dynamic_cast and a mismatch gives null. PDF has its own class whatever the multi-page
// flag says; KVD and TIFF have one only when the flag is set.
kel::KEL_OutputStorage* MRVScnImgPrcs::createOutputStorage_withImageInfo(
    const MRVLIPParams* imageInfo, kel::KEL_Manager* manager) {
    if (imageInfo == nullptr || manager == nullptr || imageInfo->writeImage_Path().empty()) {
        return nullptr;
    }
    const char* path = imageInfo->writeImage_Path().c_str();
    const std::int32_t type = imageInfo->writeImage_FileType();
    const bool multi = imageInfo->writeImage_MultiPage();
    if (type == kPdf) {
        // Each PDF task makes a folder of its own inside this one: never a shared folder.
        const auto folder = platform::paths::privateTemporaryFolder();
        if (!folder) {
            logError("\n ERROR: no private temporary folder for the PDF file");
            return nullptr;
        }
        kel::KEL_WritePDFStorage::Option option(*manager);
        kel::KEL_BasicString<char> text(*manager);
        // The conditions run left to right, so text holds the creator name first and the folder
        // second. If one fails, null is returned without a log line here, and pullToFile reports
        // the missing storage.
        if (!text.assign(imageInfo->writeImage_PDFCreatorName().c_str()) || !option.creator(text) ||
            !text.assign(folder->c_str()) || !option.temp_dir(text)) {
            return nullptr;
        }
        return kel::KEL_WritePDFStorage::create(*manager, path, option);
    }
    if (type == kKvd && multi) {
        kel::KEL_WriteKVDStorage::Option option(*manager);
        if (!option.creator(imageInfo->writeImage_KVDCreatorName().c_str())) return nullptr;
        return kel::KEL_WriteKVDStorage::create(*manager, path, option);
    }
    // Whatever is left gets a plain file: type 3 with the multi-page flag takes the TIFF storage,
    // while type 0 takes the plain file even with the flag set.
    if (multiPageType(type) && multi) return kel::KEL_WriteTIFFStorage::create(*manager, path);
    return kel::KEL_FileOutputStorage::create(*manager, path);
}

kel::KEL_Engine* MRVScnImgPrcs::
    createEngineForWritingFile_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
        const MRVLIPParams* imageInfo, kel::KEL_Engine* engine, kel::KEL_OutputStorage* storage,
        kel::KEL_Manager* manager) {
    // The methods for the single file types dereference these pointers without checks of their
    // own, so they rely on this test.
    if (imageInfo == nullptr || engine == nullptr || storage == nullptr || manager == nullptr) {
        return nullptr;
    }
    const std::int32_t type = imageInfo->writeImage_FileType();
    kel::KEL_Engine* writer = nullptr;
    switch (type) {
        case kJpeg:
            writer =
                createEngineForFile_Jpeg_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
                    imageInfo, engine, storage, manager);
            break;
        // Both types share one method, which reads the file type again to choose chroma sampling
        // and compression scheme.
        case kTiff422:
        case kTiff444:
            writer =
                createEngineForFile_TiffCompressed_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
                    imageInfo, engine, storage, manager);
            break;
        case kPdf:
            writer =
                createEngineForFile_Pdf_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
                    imageInfo, engine, storage, manager);
            break;
        case kKvd:
            writer =
                createEngineForFile_Kvd_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
                    imageInfo, engine, storage, manager);
            break;
        case kTiff:
            writer =
                createEngineForFile_TiffNoComp_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
                    imageInfo, engine, storage, manager);
            break;
        default:
            logError("\n ERROR: imageInfor.writeImage_FileType invalid (" + std::to_string(type) +
                     ")");
            return nullptr;
    }
    // The method called may have logged the detail already; this line adds which file type was
    // asked for.
    if (writer == nullptr) {
        logError("engine init fail (is null); with writeImage_FileType " + std::to_string(type));
    }
    return writer;
}

// Returns the new end of the chain, or the given engine itself for gray and for pixel types
// without a conversion.
kel::KEL_Engine* MRVScnImgPrcs::pageForm(kel::KEL_Engine* engine, std::uint16_t pixelType,
                                         bool reverse, kel::KEL_Manager& manager) {
    kel::KEL_Engine* e = engine;
    if (pixelType == kBlackAndWhite) {
        e = kel::KEL_ErrorDiffusion(manager).engine(e, kDiffusionKernel);
        // Error diffusion may have failed, so its result is tested before another engine is put on
        // top. Only PDF and KVD pages ask for the reversal; TIFF pages keep the result of the
        // diffusion as it is.
        if (e != nullptr && reverse) {
            e = kel::KEL_ColorSpace(manager).engine(e, kel::KEL_ColorType::gray_reverse());
        }
    } else if (pixelType == kColour) {
        e = kel::KEL_ColorSpace(manager).engine(e, kel::KEL_ColorType::ycbcr());
    }
    if (e == nullptr) logError(kEngineFailed);
    return e;
}

kel::KEL_Engine* MRVScnImgPrcs::
    createEngineForFile_Jpeg_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
        const MRVLIPParams* imageInfo, kel::KEL_Engine* engine, kel::KEL_OutputStorage* storage,
        kel::KEL_Manager* manager) {
    const std::uint16_t pixelType = imageInfo->writeImage_PixelType();
    // Refused before any engine is added, so black and white never reaches the diffusion step on
    // this path.
    if (pixelType != kGray && pixelType != kColour) {
        logError("\n ERROR: JPEG_FILE: not supported pixel type. " + std::to_string(pixelType));
        return nullptr;
    }
    kel::KEL_Engine* page = pageForm(engine, pixelType, false, *manager);
    if (page == nullptr) return nullptr;
    // 4:2:2 stores chroma at half the horizontal resolution. The JFIF writer takes the quality and
    // sampling itself, so no separate encoder has to be made or destroyed here.
    const kel::KEL_WriteJFIFOption option(
        imageInfo->writeImage_Quality(), kel::KEL_JPEGTypes::sampling_422,
        imageInfo->writeImage_ResolutionX(), imageInfo->writeImage_ResolutionY());
    return kel::KEL_WriteJFIF(*manager).engine(page, storage, option);
}

kel::KEL_Engine* MRVScnImgPrcs::
    createEngineForFile_TiffCompressed_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
        const MRVLIPParams* imageInfo, kel::KEL_Engine* engine, kel::KEL_OutputStorage* storage,
        kel::KEL_Manager* manager) {
    kel::KEL_WriteTIFFOption option(*manager, imageInfo->writeImage_ResolutionX(),
                                    imageInfo->writeImage_ResolutionY(), nullptr,
                                    kel::KEL_WriteTIFFOption::EndianType::little_endian);
    const std::uint16_t pixelType = imageInfo->writeImage_PixelType();
    kel::KEL_Engine* page = pageForm(engine, pixelType, false, *manager);
    if (page == nullptr) return nullptr;
    kel::KEL_Encode* encoder = nullptr;
    // MMR codes two-level pages only, which is what the diffusion in pageForm has just produced.
    // Gray and colour pages go to JPEG, and the JPEG scheme is set for them alone.
    if (pixelType == kBlackAndWhite) {
        encoder = kel::KEL_EncodeMMR::create(*manager);
    } else {
        // File type 3 keeps chroma at full resolution and uses scheme 7; file type 2 halves it
        // horizontally and uses scheme 6.
        const bool fullChroma = imageInfo->writeImage_FileType() == kTiff444;
        encoder = jpegEncoder(
            *manager, *imageInfo,
            fullChroma ? kel::KEL_JPEGTypes::sampling_444 : kel::KEL_JPEGTypes::sampling_422);
        // 6 is the old-style TIFF JPEG scheme.
        option.jpeg_compression = fullChroma ? 7 : 6;
    }
    if (encoder == nullptr) {
        logError(kEncodeFailed);
        return nullptr;
    }
    option.encode = encoder;
    kel::KEL_WriteTIFF tiff(*manager);
    // The flag tested here is the one that chose the storage class, so the cast finds a
    // KEL_WriteTIFFStorage exactly when one was made. Testing anything else could pass a null
    // storage to the writer.
    kel::KEL_Engine* writer =
        imageInfo->writeImage_MultiPage()
            ? tiff.engine(page, dynamic_cast<kel::KEL_WriteTIFFStorage*>(storage), option)
            : tiff.engine(page, storage, option);
    // Nothing else frees the encoder, so it is destroyed whether or not a writer came back.
    encoder->destroy();
    return writer;
}

kel::KEL_Engine* MRVScnImgPrcs::
    createEngineForFile_TiffNoComp_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
        const MRVLIPParams* imageInfo, kel::KEL_Engine* engine, kel::KEL_OutputStorage* storage,
        kel::KEL_Manager* manager) {
    // The page is written as the chain delivers it: there is no pageForm and no encoder, and the
    // pixel type, quality and resolution parameters are not used.
    kel::KEL_WriteTIFF tiff(*manager);
    return imageInfo->writeImage_MultiPage()
               ? tiff.engine(engine, dynamic_cast<kel::KEL_WriteTIFFStorage*>(storage))
               : tiff.engine(engine, storage);
}

MRVScnImgPrcs::DocumentPage MRVScnImgPrcs::documentPage(kel::KEL_Engine* engine,
                                                        const MRVLIPParams& imageInfo,
                                                        kel::KEL_Manager& manager) {
    const std::uint16_t pixelType = imageInfo.writeImage_PixelType();
    kel::KEL_Engine* page = pageForm(engine, pixelType, true, manager);
    // Either failure returns both pointers null, so callers need to test only the page. On success
    // the caller has to destroy the encoder.
    if (page == nullptr) return {};
    kel::KEL_Encode* encoder =
        pixelType == kBlackAndWhite
            ? static_cast<kel::KEL_Encode*>(kel::KEL_WritePDFOption::EncodeMMR::create(manager))
            : jpegEncoder(manager, imageInfo, kel::KEL_JPEGTypes::sampling_422);
    if (encoder == nullptr) {
        logError(kEncodeFailed);
        return {};
    }
    return {page, encoder};
}

kel::KEL_Engine* MRVScnImgPrcs::
    createEngineForFile_Pdf_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
        const MRVLIPParams* imageInfo, kel::KEL_Engine* engine, kel::KEL_OutputStorage* storage,
        kel::KEL_Manager* manager) {
    const DocumentPage coded = documentPage(engine, *imageInfo, *manager);
    if (coded.page == nullptr) return nullptr;
    kel::KEL_WritePDFOption option;
    option.x_resolution(imageInfo->writeImage_ResolutionX());
    option.y_resolution(imageInfo->writeImage_ResolutionY());
    option.encode(coded.encoder);
    // The cast does not depend on the multi-page flag, because a PDF gets a KEL_WritePDFStorage in
    // either case.
    kel::KEL_Engine* writer = kel::KEL_WritePDF(*manager).engine(
        coded.page, dynamic_cast<kel::KEL_WritePDFStorage*>(storage), option);
    // The encoder came from documentPage and belongs to this method, so it is released even when
    // the writer is null.
    coded.encoder->destroy();
    return writer;
}

kel::KEL_Engine* MRVScnImgPrcs::
    createEngineForFile_Kvd_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
        const MRVLIPParams* imageInfo, kel::KEL_Engine* engine, kel::KEL_OutputStorage* storage,
        kel::KEL_Manager* manager) {
    const DocumentPage coded = documentPage(engine, *imageInfo, *manager);
    if (coded.page == nullptr) return nullptr;
    kel::KEL_WriteKVDOption option;
    option.x_resolution(imageInfo->writeImage_ResolutionX());
    option.y_resolution(imageInfo->writeImage_ResolutionY());
    option.encode(coded.encoder);
    kel::KEL_WriteKVD kvd(*manager);
    // As with TIFF, the multi-page flag has to agree with the one used when the storage was
    // created: a single KVD page goes to the plain file storage, several pages to
    // KEL_WriteKVDStorage.
    kel::KEL_Engine* writer =
        imageInfo->writeImage_MultiPage()
            ? kvd.engine(coded.page, dynamic_cast<kel::KEL_WriteKVDStorage*>(storage), option, true)
            : kvd.engine(coded.page, storage, option, true);
    coded.encoder->destroy();
    return writer;
}
