// kel-doc pdf: a multi-page PDF file, plain or linearized, from PBM, PGM, PPM and JPEG pages.
// Raw pages go through the PDF write operation (MMR for PBM, JPEG for PGM and, after the
// conversion to YCbCr, PPM); a JPEG file's coded bytes go through the code writer unchanged.
// "indexed:FILE.ppm" writes a PPM of at most 256 colours as a palette page.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/jfif/public/kel_jfifinfo.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/qvextension/pdf/public/kel_writepdf.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfcode.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorage.h"
#include "tools/kel-doc/doc_arguments.h"
#include "tools/kel-doc/kel_doc_commands.h"
#include "tools/kel-image/Image.h"

namespace kel_doc {

namespace {

using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;
using Option = kel::KEL_WritePDFStorage::Option;

// The options of kel-doc pdf.
struct Arguments : DocArguments {
    bool linearized = false;
};

bool parse(int argc, char** argv, Arguments& a) {
    return parse_arguments(argc, argv, {{"--linearized", &a.linearized}}, pdf_synopsis, a);
}

bool make_option(const Arguments& a, kel::KEL_Manager& job, Option& option) {
    kel::KEL_BasicString<char> text(job);
    if (!text.assign(a.creator.c_str()) || !option.creator(text)) return false;
    if (!a.temp_dir.empty() && (!text.assign(a.temp_dir.c_str()) || !option.temp_dir(text))) {
        return false;
    }
    option.is_linearized(a.linearized);
    option.total_page_num(static_cast<std::uint32_t>(a.pages.size()));
    for (const std::string& spec : a.attributes) {
        const std::size_t equals = spec.find('=');
        Option::Attribute attribute;
        if (equals == std::string::npos ||
            !to_utf16(spec.substr(0, equals), attribute.name, Option::Attribute::name_units) ||
            !to_utf16(spec.substr(equals + 1), attribute.value, Option::Attribute::value_units) ||
            !option.add_attribute(attribute)) {
            std::cerr << "kel-doc: attribute refused: " << spec << "\n";
            return false;
        }
    }
    return true;
}

// The distinct colours of an 8-bit RGB image as palette entries and the image as indices.
bool to_indexed(kel_image::Image& image, std::vector<std::uint8_t>& entries) {
    if (image.bits != 8 || image.channels != 3) return false;
    std::map<std::uint32_t, std::uint8_t> index;
    std::vector<std::uint8_t> indices(image.samples.size() / 3);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::uint8_t* p = &image.samples[i * 3];
        const std::uint32_t rgb = (std::uint32_t{p[0]} << 16) | (p[1] << 8) | p[2];
        auto found = index.find(rgb);
        if (found == index.end()) {
            if (index.size() == 256) return false;
            found = index.emplace(rgb, static_cast<std::uint8_t>(index.size())).first;
            entries.insert(entries.end(), p, p + 3);
        }
        indices[i] = found->second;
    }
    image.channels = 1;
    image.samples = std::move(indices);
    return true;
}

// The raw source of a PNM page, converted as the PDF writer wants it.
kel::KEL_Engine* raw_page(kel::KEL_Manager& job, kel_image::Image& image,
                          const std::vector<std::uint8_t>& palette_entries) {
    kel::KEL_Header header(job);
    header.width = image.width;
    header.height = image.height;
    header.bits = static_cast<std::uint16_t>(image.bits);
    header.channels = static_cast<std::uint16_t>(image.channels);
    const bool rgb = image.channels == 3;
    header.color_type(image.bits == 1                   ? kel::KEL_ColorType::gray_reverse()
                      : rgb || !palette_entries.empty() ? kel::KEL_ColorType::s_rgb()
                                                        : kel::KEL_ColorType::gray());
    if (!palette_entries.empty()) {
        kel::KEL_Header::KEL_Palette palette(job);
        palette.bits = 8;
        palette.channels = 3;
        palette.entries = static_cast<std::uint32_t>(palette_entries.size() / 3);
        if (!palette.value(palette_entries.data(),
                           static_cast<unsigned int>(palette_entries.size())) ||
            !header.palette(palette)) {
            return nullptr;
        }
    }
    kel::KEL_Engine* source = kel::KEL_ReadByteArray(job).engine(header, image.samples.data(),
                                                                 image.samples.size(), nullptr);
    if (source != nullptr && rgb) {
        source = kel::KEL_ColorSpace(job).engine(source, kel::KEL_ColorType::ycbcr());
    }
    return source;
}

// A JPEG page is placed at the density of its JFIF header, as a scanned page is; without one
// the writer's default stands.
kel::KEL_PDFAttributes jpeg_placement(const std::vector<std::uint8_t>& bytes) {
    Job job;
    kel::KEL_PDFAttributes attributes;
    kel::KEL_ByteArrayInputStorage* storage = kel::KEL_ByteArrayInputStorage::create(
        job, bytes.data(), static_cast<long long>(bytes.size()));
    if (storage == nullptr) return attributes;
    {
        kel::KEL_JFIFInfo info(job);
        if (info.load(storage) && info.x_resolution() > 0 && info.y_resolution() > 0) {
            attributes.x_resolution(info.x_resolution());
            attributes.y_resolution(info.y_resolution());
        }
    }
    storage->destroy();
    return attributes;
}

// The page's sink: JPEG bytes as they are, PNM pages through the write operation.
kel::KEL_Engine* page_sink(kel::KEL_Manager& job, kel::KEL_WritePDFStorage* storage,
                           const std::string& spec, kel_image::Image& image, CodedPage& coded,
                           std::vector<std::uint8_t>& entries) {
    const bool indexed = spec.rfind("indexed:", 0) == 0;
    const std::string path = indexed ? spec.substr(8) : spec;
    std::vector<std::uint8_t> head;
    if (!indexed && kel_image::read_file(path, head) && head.size() > 2 && head[0] == 0xFF &&
        head[1] == 0xD8) {
        if (!load_page(path, coded)) return nullptr;
        kel::KEL_Header header(job);
        header.width = coded.width;
        header.height = coded.height;
        header.bits = 8;
        header.channels = static_cast<std::uint16_t>(coded.channels);
        header.color_type(coded.channels == 3 ? kel::KEL_ColorType::ycbcr()
                                              : kel::KEL_ColorType::gray());
        header.encode_type(kel::KEL_EncodeType::jpeg());
        kel::KEL_Engine* source = kel::KEL_ReadByteArray(job).engine(header, coded.bytes.data(),
                                                                     coded.bytes.size(), nullptr);
        return kel::KEL_WritePDFCode(job).engine(source, storage, jpeg_placement(coded.bytes));
    }
    if (!kel_image::read_pnm(path, image)) return nullptr;
    if (indexed && !to_indexed(image, entries)) {
        std::cerr << "kel-doc: " << path << ": an indexed page is a PPM of at most 256 colours\n";
        return nullptr;
    }
    kel::KEL_Engine* source = raw_page(job, image, entries);
    return source != nullptr ? kel::KEL_WritePDF(job).engine(source, storage) : nullptr;
}

bool write_page(kel::KEL_Manager& job, kel::KEL_WritePDFStorage* storage, const std::string& spec) {
    kel_image::Image image;
    CodedPage coded;
    std::vector<std::uint8_t> entries;
    kel::KEL_Engine* sink = page_sink(job, storage, spec, image, coded, entries);
    if (sink == nullptr) {
        // A page file the writer cannot take leaves no status of the job to tell.
        if ((job.status().code() & kel::KEL_ERROR) == 0) {
            job.status(kel::KEL_ERROR_INVALID_DATA, (spec + ": page refused").c_str());
        }
        return false;
    }
    while (sink->execute()) {
    }
    // The page ends with its sink, before the next one starts.
    sink->destroy();
    return (job.status().code() & kel::KEL_ERROR) == 0;
}

}  // namespace

int pdf_command(int argc, char** argv) {
    Arguments a;
    if (!parse(argc, argv, a)) return 2;
    Job job;
    Option option(job);
    if (!make_option(a, job, option)) return 1;
    const bool existed = std::filesystem::exists(a.out);
    kel::KEL_WritePDFStorage* storage =
        kel::KEL_WritePDFStorage::create(job, a.out.c_str(), option);
    if (storage == nullptr) {
        // A storage that could not start may have made OUT already: no file is left of it.
        std::error_code ignored;
        if (!existed || std::filesystem::file_size(a.out, ignored) == 0) std::remove(a.out.c_str());
        std::cerr << "kel-doc: cannot start " << a.out << ": " << job.status().message() << "\n";
        return 1;
    }
    bool ok = true;
    for (const std::string& spec : a.pages) {
        ok = write_page(job, storage, spec);
        if (!ok) break;
    }
    storage->destroy();
    // The file ends when the job lets the last page's engines go.
    kel::KEL_Status status(job);
    ok = job.clear(status) && ok;
    if (!ok) {
        // What the earlier pages made is no document of the pages asked for.
        std::remove(a.out.c_str());
        std::cerr << "kel-doc: " << a.out << " not written: " << status.message() << "\n";
    }
    return ok ? 0 : 1;
}

}  // namespace kel_doc
