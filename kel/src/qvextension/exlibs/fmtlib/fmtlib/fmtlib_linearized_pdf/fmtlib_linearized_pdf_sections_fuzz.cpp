// Fuzz target of the output assembly over section files it did not write: the header,
// first-page and remaining sections and the cross-reference record file come from the
// input, with the lengths the writer declared for them (not always the files' own) and the
// blank fields it registered (any place, width and value). Input: 12 setup bytes, the field
// records (14 bytes each), then the four files' bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_outprocess.h"

namespace {

constexpr std::size_t kSetupBytes = 12;
constexpr std::size_t kFieldBytes = 14;
constexpr std::uint32_t kMaxFields = 24;
constexpr std::uint32_t kMaxPages = 4;
// The signature dictionary's slot carries a pointer: not a field of section bytes.
constexpr std::uint32_t kSignatureSlot = 23;

std::uint32_t word(const std::uint8_t* d) {
    return std::uint32_t{d[0]} | std::uint32_t{d[1]} << 8 | std::uint32_t{d[2]} << 16 |
           std::uint32_t{d[3]} << 24;
}

// One work folder for the process, on a memory file system where there is one.
const std::string& work_dir() {
    static const std::string dir = [] {
        std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : P_tmpdir;
        pattern += "/lpdf-fuzz-XXXXXX";
        return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }();
    return dir;
}

bool write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// A declared length: the file's own, or off by the setup's signed delta.
std::uint32_t declared(std::uint32_t actual, std::uint8_t delta, bool off) {
    return off ? actual + static_cast<std::uint32_t>(static_cast<std::int8_t>(delta)) : actual;
}

void register_field(L_PDF_SlotTable& t, const std::uint8_t* r) {
    const L_PDF_Slot slot{word(r + 2), r[6], word(r + 7),
                          std::uint32_t{r[11]} | r[12] << 8 | r[13] << 16, nullptr};
    const std::uint32_t at = r[1];
    switch (r[0] % 5) {
        case 0:
            if (at % FMTLIB_L_PDF_SLOTS != kSignatureSlot) t.single[at % FMTLIB_L_PDF_SLOTS] = slot;
            break;
        case 1:
            t.parent[at % kMaxPages] = slot;
            break;
        case 2:
            t.font[at % kMaxPages] = slot;
            break;
        case 3:
            if (t.image_count < FMTLIB_L_PDF_FP_OBJECT_MAX) t.image[t.image_count++] = slot;
            break;
        default:
            if (t.xref_count < FMTLIB_L_PDF_FP_OBJECT_MAX) t.xref[t.xref_count++] = slot;
            break;
    }
}

void assemble(const FileParam& file, const L_PDF_OutputDesc& desc, L_PDF_AdjustData& adjust) {
    FMTLIBPdfAllocator allocator{};
    L_PDF_OutProcess* out = nullptr;
    if (FmtLib_L_PDF_outProcess_Init(0, &out, &allocator) != 0) return;
    if (FmtLib_L_PDF_outProcess_Init2(0, out, work_dir().c_str()) == 0 &&
        FmtLib_L_PDF_outProcess_FileInit(0, out, &file) == 0 &&
        FmtLib_L_PDF_outProcess_OutputInit(0, out, &desc, &adjust) == 0) {
        const std::uint8_t* block = nullptr;
        std::uint32_t length = 0;
        volatile std::uint8_t sum = 0;
        while (FmtLib_L_PDF_outProcess_OutputData(0, out, &block, &length) == 1) {
            if (length != 0) sum = static_cast<std::uint8_t>(sum + block[0] + block[length - 1]);
        }
    }
    FmtLib_L_PDF_outProcess_TaskEnd(0, out, &allocator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kSetupBytes || work_dir().empty()) return 0;
    const std::uint32_t fields = data[6] % (kMaxFields + 1);
    if (size < kSetupBytes + std::size_t{fields} * kFieldBytes) return 0;
    static L_PDF_AdjustData adjust;
    static L_PDF_OutputDesc desc;
    adjust = L_PDF_AdjustData{};
    desc = L_PDF_OutputDesc{};
    for (std::uint32_t i = 0; i < fields; ++i)
        register_field(adjust.slots, data + kSetupBytes + i * kFieldBytes);

    // The four files, in order, by the lengths the setup gives; the last takes the rest.
    const std::uint8_t* at = data + kSetupBytes + std::size_t{fields} * kFieldBytes;
    std::size_t left = size - static_cast<std::size_t>(at - data);
    std::uint32_t lengths[4];
    char* paths[4] = {desc.header_path, desc.firstpage_path, desc.pages_path, adjust.xref_path};
    static const char* const kNames[4] = {"/tmp_HEADER", "/tmp_FIRSTPAGE", "/tmp_PAGES",
                                          "/tmp_XREF"};
    for (int i = 0; i < 4; ++i) {
        const std::size_t wanted = i < 3 ? (std::size_t{data[2 * i]} | data[2 * i + 1] << 8) : left;
        const std::size_t n = wanted < left ? wanted : left;
        const std::string path = work_dir() + kNames[i];
        if (!write_file(path, at, n)) return 0;
        std::snprintf(paths[i], FMTLIB_L_PDF_PATH_SIZE, "%s", path.c_str());
        lengths[i] = static_cast<std::uint32_t>(n);
        at += n;
        left -= n;
    }
    const std::uint8_t flags = data[7];
    desc.header_length = declared(lengths[0], data[8], flags & 1);
    desc.firstpage_length = declared(lengths[1], data[8], flags & 2);
    desc.pages_length = declared(lengths[2], data[8], flags & 4);
    adjust.base_offset = lengths[0] + lengths[1];
    adjust.xref_count = (flags & 8) ? data[9] : lengths[3] / sizeof(L_PDF_XrefRecord);

    FileParam file{};
    file.linearized = 1;
    file.page_num = data[10] % kMaxPages + 1;
    file.pdf.creator = "fuzz";
    file.pdf.char_set = 12;
    assemble(file, desc, adjust);
    return 0;
}
