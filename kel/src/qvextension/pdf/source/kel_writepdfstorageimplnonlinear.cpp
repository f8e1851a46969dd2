/*
 * Writes plain PDF files through the library's FmtLibPdf calls, with no process-wide turn, unlike
 * the linearized writer. start_file() opens the task, gives it a folder and starts the file;
 * start_page() checks the encoding, size, pixel layout and resolution and hands over the page
 * record. A page with a palette gets a byte table owned by this object, which is freed when the
 * page's data ends, when the next page starts or at terminate(). The remaining functions adapt the
 * library calls to the interface that the shared core drives.
 */
#include "kel/src/qvextension/pdf/public/kel_writepdfstorageimplnonlinear.h"

#include <algorithm>
#include <cstring>

#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfoption.h"

namespace kel {

namespace {

constexpr const char* kStartFile = "KEL_WritePDFStorageImplNonLinear::start_file()";
constexpr const char* kStartPage = "KEL_WritePDFStorageImplNonLinear::start_page()";
constexpr std::uint64_t kDimensionLimit = 65536;
constexpr std::uint32_t kResolutionLimit = 0x8000;

// The library wants non-null places it never fills.
int g_scratch[4];

}  // namespace

KEL_WritePDFStorageImplNonLinear* KEL_WritePDFStorageImplNonLinear::create(
    KEL_Manager& manager, KEL_OutputStorage* output, const Option& option, bool owns) {
    return KEL_ObjectCreator<KEL_WritePDFStorageImplNonLinear>::create(manager, output, option,
                                                                       owns);
}

bool KEL_WritePDFStorageImplNonLinear::start_file() {
    // The library writes the new handle into handle_place_; task_ takes it over only after
    // success, so a null task_ means that no task is open.
    const FMTLIBPdfTaskParam task{&handle_place_, max_pages, 0, &allocator_, 0xFFFFFFFFu};
    if (failed(static_cast<int>(FmtLibPdfTaskInit(mode_, &task))))
        return fail(KEL_ERROR, kStartFile);
    task_ = handle_place_;
    if (!make_task_folder(kStartFile)) return false;
    // The library takes the address of a string pointer here, not the string itself, hence the
    // named local.
    const char* folder = task_folder().c_str();
    if (failed(static_cast<int>(FmtLibPdfTaskInit2(mode_, task_, &folder)))) {
        return fail(KEL_ERROR, kStartFile);
    }
    state_ = task_ready;
    // Must start zeroed: fill_file_param() reads a field that is already set as a duplicate
    // attribute.
    FMTLIBPdfFileParam file{};
    if (!fill_file_param(file, kStartFile)) return false;
    if (failed(static_cast<int>(FmtLibPdfFileInit(mode_, task_, &file)))) {
        return fail(KEL_ERROR, kStartFile);
    }
    state_ = file_started;
    return true;
}

// Builds the page's byte table and its base colour. The previous table must already be freed, as
// start_page() does, because palette_ is overwritten here.
bool KEL_WritePDFStorageImplNonLinear::copy_palette(const KEL_Header& header, const char* where) {
    const KEL_Header::KEL_Palette& palette = header.palette();
    // The table has full size for the pixel depth, however few entries the header holds: three
    // channels need 768 bytes at 8 bits and 6 bytes at 1 bit.
    const std::uint32_t table = palette.channels * (header.bits == 8 ? 256u : 2u);
    palette_ = static_cast<std::uint8_t*>(manager().callocate(table));
    if (palette_ == nullptr) return false;
    // One byte per component: wider components keep their high byte.
    const unsigned component_bytes = std::max<unsigned>(1, (palette.bits + 7) / 8);
    // Counts components, not bytes. Four entries of three 16-bit channels are 24 bytes, so
    // component_bytes is 2, held is 12 and n is min(768, 12) = 12; table byte 5 comes from value
    // byte 10.
    const std::uint64_t held = palette.value_bytes() / component_bytes;
    const std::uint64_t n = std::min<std::uint64_t>(table, held);
    for (std::uint64_t i = 0; i < n; ++i) palette_[i] = palette.values()[i * component_bytes];
    // The size passed on is that of the whole table, not the number of components copied.
    page_.palette_size = static_cast<std::int32_t>(table);
    page_.palette = palette_;
    const KEL_ColorType* base = header.color_type();
    if (base == KEL_ColorType::gray()) {
        page_.palette_base = 13;
    } else if (base == KEL_ColorType::s_rgb() || base == KEL_ColorType::adobe_rgb()) {
        page_.palette_base = 2;
    } else if (base == KEL_ColorType::cmyk()) {
        page_.palette_base = 11;
    } else {
        // The table stays with the object after this refusal; the next start_page() or terminate()
        // frees it.
        return fail(KEL_ERROR_NOT_SUPPORTED, where);
    }
    return true;
}

// Chooses the colour and compression numbers of the page record. A refusal leaves the record half
// filled, which does no harm because start_page() then returns without passing it on.
bool KEL_WritePDFStorageImplNonLinear::page_layout(const KEL_Header& header, const char* where) {
    // A palette decides first: such a page gets colour 3 and compression 12 whatever its channels
    // or encoding say.
    if (!header.palette().is_empty()) {
        page_.color = 3;
        page_.comp = 12;
        return copy_palette(header, where);
    }
    const unsigned c = header.channels;
    // Four channels are taken at 8 bits and at 1 bit, both as colour 2. Three channels at 1 bit
    // match no branch and are refused.
    if (header.bits == 8 && (c == 3 || c == 4)) {
        page_.color = 2;
    } else if (header.bits == 1 && c == 4) {
        page_.color = 2;
    } else if (header.bits == 8 && c == 1) {
        page_.color = 1;
    } else if (header.bits == 1 && c == 1) {
        page_.color = 0;
    } else {
        return fail(KEL_ERROR_NOT_SUPPORTED, where);
    }
    const KEL_EncodeType* code = header.encode_type();
    // The final 100 is reached only by qv_mrcs, since start_page() has already refused the
    // encodings not listed here. An encoding added to that check needs a branch here too, or it
    // would be written as 100.
    page_.comp = code == KEL_EncodeType::mh()      ? 3
                 : code == KEL_EncodeType::mmr()   ? 4
                 : code == KEL_EncodeType::jpeg()  ? 7
                 : code == KEL_EncodeType::flate() ? 12
                                                   : 100;
    return true;
}

bool KEL_WritePDFStorageImplNonLinear::start_page(const KEL_Header* header,
                                                  const KEL_PDFAttributes* attributes,
                                                  int& block_size) {
    if (header == nullptr || attributes == nullptr) {
        return fail(KEL_ERROR_INVALID_PARAM, kStartPage);
    }
    // Comes before free_palette(), so that the library has ended the old page when its table goes.
    close_previous_page();
    const KEL_EncodeType* code = header->encode_type();
    const bool mrc = code == KEL_EncodeType::qv_mrcs();
    // Raw data is refused here, although the linearized writer accepts it.
    if (!mrc && code != KEL_EncodeType::mh() && code != KEL_EncodeType::mmr() &&
        code != KEL_EncodeType::jpeg() && code != KEL_EncodeType::flate()) {
        return fail(KEL_ERROR_NOT_SUPPORTED, kStartPage);
    }
    free_palette();
    // Resets every field, so nothing of the previous page, such as its palette size, carries over
    // to a page that does not set it.
    page_ = FMTLIBPdfPageParam{};
    page_.mrc = mrc ? 1 : 0;
    page_.rotate = static_cast<std::int16_t>(attributes->rotate_angle());
    page_.page_xdim = attributes->page_xdim();
    page_.page_ydim = attributes->page_ydim();
    page_.x_offset = attributes->x_offset();
    page_.y_offset = attributes->y_offset();
    // Compared before the casts to 32 bits below, so an oversized value cannot wrap into range.
    if (header->width >= kDimensionLimit || header->height >= kDimensionLimit) {
        return fail(KEL_ERROR_NOT_SUPPORTED, kStartPage);
    }
    page_.width = static_cast<std::int32_t>(header->width);
    page_.height = static_cast<std::int32_t>(header->height);
    page_.channels = static_cast<std::uint8_t>(header->channels);
    page_.bits = static_cast<std::uint8_t>(header->bits);
    // page_layout() has already reported its reason, so the failure is passed on without another
    // status.
    if (!page_layout(*header, kStartPage)) return false;
    // The highest value accepted is 32767, the same as in the linearized writer.
    if (attributes->x_resolution() >= kResolutionLimit ||
        attributes->y_resolution() >= kResolutionLimit) {
        return fail(KEL_ERROR_NOT_SUPPORTED, kStartPage);
    }
    page_.x_resolution = static_cast<std::int32_t>(attributes->x_resolution());
    page_.y_resolution = static_cast<std::int32_t>(attributes->y_resolution());
    std::uint32_t input = 0;
    // The library answers with the input size it wants; page_started_with() turns it into the
    // caller's block size and moves the state on.
    if (failed(static_cast<int>(
            FmtLibPdfPageInit(mode_, task_, &page_, &input, &g_scratch[0], &g_scratch[1])))) {
        return fail(KEL_ERROR_INVALID_PARAM, kStartPage);
    }
    return page_started_with(input, block_size);
}

int KEL_WritePDFStorageImplNonLinear::put_data(void* block, int length) {
    return static_cast<int>(FmtLibPdfPutOriginalData(mode_, task_,
                                                     static_cast<const std::uint8_t*>(block),
                                                     length, &g_scratch[0], &g_scratch[1]));
}

int KEL_WritePDFStorageImplNonLinear::convert_data(void** output, int* length) {
    // If the library fills neither local, the caller receives null and 0, which the core's loop
    // treats as nothing to write.
    std::uint8_t* data = nullptr;
    std::uint32_t n = 0;
    const int r = static_cast<int>(FmtLibPdfConvertData(mode_, task_, &g_scratch[0], &data, &n));
    *output = data;
    *length = static_cast<int>(n);
    return r;
}

// Once the data has ended, or the attempt has failed, the palette has served its page, so it is
// freed here and not held until the next one.
int KEL_WritePDFStorageImplNonLinear::buffer_end(void** output, int* length) {
    const int r = KEL_WritePDFStorageImplCore::buffer_end(output, length);
    free_palette();
    return r;
}

// Leaves both arguments alone, so the null and zero that get_data() set beforehand stand. The
// core's loop therefore writes no bytes for this call and only follows the code it returns.
int KEL_WritePDFStorageImplNonLinear::library_get_process_data(const std::uint8_t**,
                                                               std::uint32_t*) {
    return static_cast<int>(
        FmtLibPdfGetProcessData(mode_, task_, &g_scratch[0], &g_scratch[1], &g_scratch[2]));
}

int KEL_WritePDFStorageImplNonLinear::library_buffer_end(void* output, void* length) {
    return static_cast<int>(FmtLibPdfBufferEnd(mode_, task_, output, length));
}

int KEL_WritePDFStorageImplNonLinear::library_page_end() {
    std::uint32_t count = 0;
    return static_cast<int>(FmtLibPdfPageEnd(mode_, task_, &g_scratch[0], &g_scratch[1], &count));
}

// The outputs are not filled here either: end_file() passes on its null pointer and zero length,
// and the loop goes by the code alone.
int KEL_WritePDFStorageImplNonLinear::library_file_end(const std::uint8_t**, std::uint32_t*) {
    return static_cast<int>(FmtLibPdfFileEnd(mode_, task_, &g_scratch[0], &g_scratch[1]));
}

// With no task open there is nothing to cancel, and 0 is reported as success.
int KEL_WritePDFStorageImplNonLinear::library_cancel() {
    return task_ != nullptr ? static_cast<int>(FmtLibPdfCancel(mode_, task_)) : 0;
}

int KEL_WritePDFStorageImplNonLinear::library_task_end() {
    if (task_ == nullptr) return 0;
    const int r = static_cast<int>(FmtLibPdfTaskEnd(mode_, task_));
    // Cleared whatever the library returned, so terminate() cannot end the task again after
    // end_file() has.
    task_ = nullptr;
    return r;
}

// May be called at any time and repeatedly. The page record's pointer is cleared as well, so it
// never refers to freed memory.
void KEL_WritePDFStorageImplNonLinear::free_palette() {
    if (palette_ != nullptr) manager().deallocate(palette_);
    palette_ = nullptr;
    page_.palette = nullptr;
}

bool KEL_WritePDFStorageImplNonLinear::terminate() {
    // The core goes first, since it may still end or cancel a page that uses the palette. Its
    // result is kept while the table is freed.
    const bool ok = KEL_WritePDFStorageImplCore::terminate();
    free_palette();
    return ok;
}

}  // namespace kel
