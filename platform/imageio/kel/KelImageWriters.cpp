/*
 * Adds JPEG, TIFF and PDF output to the image destinations by running engine chains of the kel
 * library. Each writer sets up a Job, wraps the caller's ImageRows as a raw source, converts the
 * pixels where the format needs it and attaches a format writer on a file storage. run() then
 * drives the last engine, while the library pulls bands of rows through nextBand or
 * InvertedRows::next. These callbacks hold plain pointers to the rows, which must outlive run().
 */
#include "platform/imageio/kel/KelImageWriters.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatype.h"
#include "kel/src/core/jfif/public/kel_writejfif.h"
#include "kel/src/core/memory/public/kel_readmemory.h"
#include "kel/src/core/tiff/public/kel_writetiff.h"
#include "kel/src/core/tiff/public/kel_writetiffstorage.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_fileoutputstorage.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/qvextension/pdf/public/kel_writepdf.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfoption.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorage.h"
#include "platform/imageio/ImageIO.h"

namespace platform::imageio {

namespace {

using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;

constexpr unsigned kJpegQuality = 75;
// About this many bytes of rows go to the library a call: one wait on the source per band,
// not per row.
constexpr std::size_t kBandBytes = 0x10000;

// At least one row, so that a row larger than a band still moves. Rows of 3000 bytes give 65536 /
// 3000 = 21; rows of 100000 bytes give 0, which max() raises to 1. pixelBytes() is the divisor and
// must not be 0.
std::size_t bandRows(const ImageRows& rows) {
    return std::max<std::size_t>(1, kBandBytes / rows.pixelBytes());
}

// Hands the library a band of rows a call; false at the end of the data.
bool nextBand(void* data) {
    auto* info = static_cast<kel::KEL_ReadMemoryCallbackInfo*>(data);
    auto* rows = static_cast<ImageRows*>(info->user_data);
    const auto band = rows->nextRows(bandRows(*rows));
    if (!band) return false;
    info->data = band->data();
    info->size = band->size();
    return true;
}

// Each writer asks this before rawSource copies the sizes into the header, so an image with a side
// above 4294967295 is refused before its file is created.
bool fitsLibrary(const ImageRows& rows) {
    return rows.width() <= 0xFFFFFFFFu && rows.height() <= 0xFFFFFFFFu;
}

// Whole dots per inch in 16 bits, 0 for unknown. Values below 65535.5 round to 65535 at most, so
// the cast cannot overflow: 299.6 gives 300, while 70000, a negative value or NaN fails the
// comparisons and gives 0.
std::uint16_t resolution(double dpi) {
    return dpi > 0 && dpi < 65535.5 ? static_cast<std::uint16_t>(std::lround(dpi)) : 0;
}

// The rows as the library's raw source, read through the callback: 1-bit gray (set bit white,
// unless the colour says otherwise), 8-bit gray or RGB.
kel::KEL_Engine* rawSource(Job& job, kel::KEL_Header& header, const ImageRows& rows,
                           const kel::KEL_ColorType* oneBitColor, kel::KEL_CallbackFunction next,
                           void* user) {
    header.width = rows.width();
    header.height = rows.height();
    header.bits = rows.layout() == RowLayout::gray1 ? 1 : 8;
    header.channels = rows.layout() == RowLayout::rgb24 ? 3 : 1;
    // oneBitColor matters for gray1 rows only. It says which bit value is white, so it has to
    // agree with the bits the callback delivers.
    header.color_type(rows.layout() == RowLayout::rgb24   ? kel::KEL_ColorType::s_rgb()
                      : rows.layout() == RowLayout::gray1 ? oneBitColor
                                                          : kel::KEL_ColorType::gray());
    return kel::KEL_ReadMemory(job).engine(header, nullptr, 0, nullptr, next, user);
}

kel::KEL_Engine* rowSource(Job& job, kel::KEL_Header& header, ImageRows& rows) {
    return rawSource(job, header, rows, kel::KEL_ColorType::gray(), &nextBand, &rows);
}

bool run(Job& job, kel::KEL_Engine* last) {
    if (last == nullptr) return false;
    while (last->execute()) {
    }
    // The result of execute() just ends the loop; success is read from the job's status. It is
    // read again after clear(), because ending the writer can fail too, and an error at either
    // point makes the result false.
    const bool ok = (job.status().ext_code() & kel::KEL_ERROR) == 0;
    job.clear();  // ends the writer, and so the file
    return ok && (job.status().ext_code() & kel::KEL_ERROR) == 0;
}

bool writeJPEG(const std::string& path, ImageRows& rows) {
    if (!fitsLibrary(rows)) return false;
    Job job;
    kel::KEL_Header header(job);
    kel::KEL_Engine* source = rowSource(job, header, rows);
    if (source != nullptr && rows.layout() == RowLayout::gray1) {
        // JFIF has no 1-bit form: set bits become 255.
        source = kel::KEL_ConvertDataType(job).engine(source, kel::KEL_DataType::u_integer_id, 8,
                                                      255, 0);
    } else if (source != nullptr && rows.layout() == RowLayout::rgb24) {
        source = kel::KEL_ColorSpace(job).engine(source, kel::KEL_ColorType::ycbcr());
    }
    kel::KEL_FileOutputStorage* file = kel::KEL_FileOutputStorage::create(job, path.c_str());
    const kel::KEL_WriteJFIFOption option(kJpegQuality, kel::KEL_JPEGTypes::sampling_422,
                                          resolution(rows.dpiX()), resolution(rows.dpiY()));
    kel::KEL_Engine* writer = source == nullptr || file == nullptr
                                  ? nullptr
                                  : kel::KEL_WriteJFIF(job).engine(source, file, option);
    // The local handle is given up before run(), so the writer engine has to keep hold of the
    // storage by itself. The TIFF and PDF writers use the same order.
    kel::kel_destroy(file);
    return run(job, writer);
}

bool writeTIFF(const std::string& path, ImageRows& rows) {
    if (!fitsLibrary(rows)) return false;
    Job job;
    kel::KEL_Header header(job);
    kel::KEL_Engine* source = rowSource(job, header, rows);
    kel::KEL_WriteTIFFOption option(job, resolution(rows.dpiX()), resolution(rows.dpiY()), nullptr,
                                    kel::KEL_TIFFImageFileHeader::little_endian);
    // Passed on as a bare number, so rows.orientation() must already use TIFF's values, such as 1
    // for upright.
    option.orientation = static_cast<kel::KEL_TIFFAttributes::Orientation>(rows.orientation());
    kel::KEL_WriteTIFFStorage* tiff = kel::KEL_WriteTIFFStorage::create(job, path.c_str());
    kel::KEL_Engine* writer = source == nullptr || tiff == nullptr
                                  ? nullptr
                                  : kel::KEL_WriteTIFF(job).engine(source, tiff, option);
    if (tiff != nullptr) tiff->destroy();
    return run(job, writer);
}

// 1-bit rows for the PDF's MMR image, whose set bit is black: each band inverted on its way.
struct InvertedRows {
    ImageRows* rows;
    std::vector<std::uint8_t> band;

    // Does the work of nextBand from a buffer of its own. Each band overwrites the one before, so
    // the data is good only until the next call.
    static bool next(void* data) {
        auto* info = static_cast<kel::KEL_ReadMemoryCallbackInfo*>(data);
        auto* self = static_cast<InvertedRows*>(info->user_data);
        // The buffer was sized in whole rows, so the division gives back the row count of
        // bandRows(). The loop below stays inside the buffer as long as nextRows() returns no more
        // than it was asked for.
        const auto got = self->rows->nextRows(self->band.size() / self->rows->pixelBytes());
        if (!got) return false;
        for (std::size_t i = 0; i < got->size(); ++i) {
            self->band[i] = static_cast<std::uint8_t>(~(*got)[i]);
        }
        const std::size_t rowBytes = self->rows->pixelBytes();
        // The inversion also flips the padding after the last pixel, which is cleared here so that
        // it does not turn black. A row of 13 pixels takes 2 bytes and leaves 16 - 13 = 3 spare
        // bits; 0xFF << 3 cut to a byte is 0xF8, which keeps the 5 pixels in the upper bits.
        const std::size_t spare = rowBytes * 8 - self->rows->width();
        if (spare != 0) {
            for (std::size_t end = rowBytes; end <= got->size(); end += rowBytes) {
                self->band[end - 1] &= static_cast<std::uint8_t>(0xFF << spare);
            }
        }
        info->data = self->band.data();
        info->size = got->size();
        return true;
    }
};

// The PDF page turn of an orientation: upright, upside down, or a quarter turn either way.
unsigned rotateAngle(int orientation) {
    // The cases are TIFF orientation values. Anything but 3, 6 and 8 gives 0, the mirrored 2, 4, 5
    // and 7 included.
    switch (orientation) {
        case 3:
            return 180;
        case 6:
            return 90;
        case 8:
            return 270;
        default:
            return 0;
    }
}

bool writePDF(const std::string& path, ImageRows& rows) {
    if (!fitsLibrary(rows)) return false;
    Job job;
    kel::KEL_Header header(job);
    const bool oneBit = rows.layout() == RowLayout::gray1;
    // Has to stay alive until run() returns, since the library calls back into it. Gray and RGB
    // rows bypass it and leave its buffer empty.
    InvertedRows inverted{
        &rows, std::vector<std::uint8_t>(oneBit ? bandRows(rows) * rows.pixelBytes() : 0)};
    kel::KEL_Engine* source = oneBit
                                  ? rawSource(job, header, rows, kel::KEL_ColorType::gray_reverse(),
                                              &InvertedRows::next, &inverted)
                                  : rowSource(job, header, rows);
    if (source != nullptr && rows.layout() == RowLayout::rgb24) {
        source = kel::KEL_ColorSpace(job).engine(source, kel::KEL_ColorType::ycbcr());
    }
    kel::KEL_WritePDFOption option;
    const std::uint16_t x = resolution(rows.dpiX()), y = resolution(rows.dpiY());
    // Both or neither: with one axis unknown, the option keeps its own defaults for both.
    if (x != 0 && y != 0) {
        option.x_resolution(x);
        option.y_resolution(y);
    }
    option.rotate_angle(rotateAngle(rows.orientation()));
    kel::KEL_WritePDFStorage* storage = kel::KEL_WritePDFStorage::create(job, path.c_str());
    kel::KEL_Engine* writer = source == nullptr || storage == nullptr
                                  ? nullptr
                                  : kel::KEL_WritePDF(job).engine(source, storage, option);
    if (storage != nullptr) storage->destroy();
    return run(job, writer);
}

}  // namespace

void registerKelImageWriters() {
    static std::once_flag once;
    // Concurrent callers wait here until the three types are registered; later calls do nothing.
    std::call_once(once, [] {
        registerImageWriter("public.jpeg", &writeJPEG);
        registerImageWriter("public.tiff", &writeTIFF);
        registerImageWriter("com.adobe.pdf", &writePDF);
    });
}

}  // namespace platform::imageio
