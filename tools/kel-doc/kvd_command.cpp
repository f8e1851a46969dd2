// kel-doc kvd: a multi-page KVD document from JPEG, PBM, PGM and PPM pages, each with its
// thumbnail, through the image library's KVD write operation.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/qvextension/kvd/public/kel_writekvd.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdcode.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdstorage.h"
#include "tools/kel-doc/doc_arguments.h"
#include "tools/kel-doc/kel_doc_commands.h"
#include "tools/kel-image/Image.h"

namespace kel_doc {

namespace {

using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;
using Option = kel::KEL_WriteKVDStorage::Option;

// The options of kel-doc kvd.
struct Arguments : DocArguments {
    bool same_size = false;
    bool reverse = false;
};

bool parse(int argc, char** argv, Arguments& a) {
    return parse_arguments(argc, argv, {{"--same-size", &a.same_size}, {"--reverse", &a.reverse}},
                           kvd_synopsis, a);
}

// KIND:NAME=VALUE; kind 2 takes text, the other kinds an integer.
bool add_attribute(Option& option, const std::string& spec) {
    const std::size_t colon = spec.find(':');
    // The search for the equals sign starts at the colon, so the value may hold further ones:
    // "2:Title=A=B" gives kind 2, name "Title" and value "A=B".
    const std::size_t equals = spec.find('=', colon == std::string::npos ? 0 : colon);
    if (colon == std::string::npos || equals == std::string::npos) return false;
    char* end = nullptr;
    const long kind = std::strtol(spec.c_str(), &end, 10);
    // The number has to end exactly at the colon, which refuses "2x:N=V". An empty kind also ends
    // there, but it parses as 0 and fails the range check.
    if (end != spec.c_str() + colon || kind < 1 || kind > 5) return false;
    Option::Attribute a;
    a.kind = static_cast<std::int32_t>(kind);
    const std::string value = spec.substr(equals + 1);
    // to_utf16 keeps one unit back, so a name has at most 255 units and a text value at most 1024.
    if (!to_utf16(spec.substr(colon + 1, equals - colon - 1), a.name, 256)) return false;
    if (kind == 2) {
        if (!to_utf16(value, a.value.text, 1025)) return false;
    } else {
        const long long number = std::strtoll(value.c_str(), &end, 10);
        // An empty value would pass the end check, since strtoll then stops at the terminator, so
        // it is tested on its own. A number too big for long long is clamped by strtoll and still
        // falls outside the 32-bit range.
        if (value.empty() || *end != '\0' || number < INT32_MIN || number > INT32_MAX) return false;
        a.value.number = static_cast<std::int32_t>(number);
    }
    return option.add_attribute(a);
}

bool make_option(const Arguments& a, Option& option) {
    option.same_size(a.same_size);
    option.page_reverse(a.reverse);
    option.creator(a.creator.c_str());
    // Only a given directory switches the storage to temporary files; otherwise its default type
    // stands.
    if (!a.temp_dir.empty()) {
        option.storage_type(Option::file);
        option.temp_dir(a.temp_dir.c_str());
    }
    for (const std::string& spec : a.attributes) {
        if (!add_attribute(option, spec)) {
            std::cerr << "kel-doc: attribute refused: " << spec << "\n";
            return false;
        }
    }
    return true;
}

// A JPEG file as it is coded; the bytes must outlive the engine.
kel::KEL_Engine* jpeg_page(kel::KEL_Manager& job, const std::vector<std::uint8_t>& jpeg,
                           const CodedPage& page) {
    kel::KEL_Header header(job);
    header.width = page.width;
    header.height = page.height;
    // load_page has already refused JPEGs that are not 8-bit with 1 or 3 components, so the depth
    // is fixed and the colour type has just two cases.
    header.bits = 8;
    header.channels = static_cast<std::uint16_t>(page.channels);
    header.color_type(page.channels == 3 ? kel::KEL_ColorType::ycbcr()
                                         : kel::KEL_ColorType::gray());
    header.encode_type(kel::KEL_EncodeType::jpeg());
    return kel::KEL_ReadByteArray(job).engine(header, const_cast<std::uint8_t*>(jpeg.data()),
                                              jpeg.size(), nullptr);
}

// A PNM page's rows; colour pages in YCbCr, the form the write operation codes.
kel::KEL_Engine* raw_page(kel::KEL_Manager& job, kel_image::Image& image) {
    kel::KEL_Header header(job);
    header.width = image.width;
    header.height = image.height;
    header.bits = static_cast<std::uint16_t>(image.bits);
    header.channels = static_cast<std::uint16_t>(image.channels);
    // The 1-bit case comes first because PBM counts 1 as black, the reverse of PGM's gray scale.
    header.color_type(image.bits == 1       ? kel::KEL_ColorType::gray_reverse()
                      : image.channels == 3 ? kel::KEL_ColorType::s_rgb()
                                            : kel::KEL_ColorType::gray());
    kel::KEL_Engine* rows = kel::KEL_ReadByteArray(job).engine(header, image.samples.data(),
                                                               image.samples.size(), nullptr);
    // Gray and 1-bit rows go on as they are, and a null engine is passed up for write_page to
    // report.
    if (rows == nullptr || image.channels != 3) return rows;
    return kel::KEL_ColorSpace(job).engine(rows, kel::KEL_ColorType::ycbcr());
}

// One page and its thumbnail through the write operation, its sink run to the end.
bool write_page(kel::KEL_WriteKVDStorage* storage, kel::KEL_Manager& job, const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!kel_image::read_file(path, bytes)) {
        std::cerr << "kel-doc: " << path << ": cannot be read\n";
        return false;
    }
    // The engine made by raw_page is given a pointer into these samples, so the image is declared
    // outside the branches and outlives the sink's run.
    kel_image::Image image;
    kel::KEL_Engine* sink = nullptr;
    // The type is told from the content, not the file name: FF D8 is the marker that starts a
    // JPEG.
    if (bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        CodedPage page;
        // load_page prints its own message, so nothing is added here.
        if (!load_page(path, page)) return false;
        sink = kel::KEL_WriteKVDCode(job).engine(jpeg_page(job, page.bytes, page), storage,
                                                 kel::KEL_WriteKVDOption(), true);
        // The sink is run and destroyed inside this block because page, whose bytes it reads, ends
        // with it.
        if (sink != nullptr) {
            while (sink->execute()) {
            }
            sink->destroy();
        }
    } else if (kel_image::read_pnm(path, image) && image.bits <= 8) {
        // Samples deeper than 8 bits do not get here; such a PNM ends in the message below.
        sink = kel::KEL_WriteKVD(job).engine(raw_page(job, image), storage, true);
        if (sink != nullptr) {
            while (sink->execute()) {
            }
            sink->destroy();
        }
    } else {
        std::cerr << "kel-doc: " << path << ": a page is a JPEG, PBM, PGM or PPM file\n";
        return false;
    }
    if (sink == nullptr) std::cerr << "kel-doc: " << path << ": page refused\n";
    // A sink that was made may still have failed while running, and that shows only in the job's
    // status. The pointer itself is no longer used after destroy, only compared with null.
    return sink != nullptr && (job.status().code() & kel::KEL_ERROR) == 0;
}

}  // namespace

// Returns 2 for wrong arguments, 1 when the document could not be made and 0 on success.
int kvd_command(int argc, char** argv) {
    Arguments a;
    if (!parse(argc, argv, a)) return 2;
    Job job;
    Option option(job);
    if (!make_option(a, option)) return 1;
    kel::KEL_WriteKVDStorage* storage =
        kel::KEL_WriteKVDStorage::create(job, a.out.c_str(), option);
    if (storage == nullptr) {
        std::cerr << "kel-doc: cannot start " << a.out << "\n";
        return 1;
    }
    bool ok = true;
    for (const std::string& page : a.pages) {
        ok = write_page(storage, job, page);
        // A failure such as an unreadable file never reaches the library, so the job's status
        // would still be free of errors. It is set here, before the storage is destroyed, and the
        // remaining pages are skipped.
        if (!ok) {
            // The document is cancelled at termination.
            job.status(kel::KEL_ERROR_INVALID_DATA, "kel-doc kvd");
            break;
        }
    }
    // destroy() stands first so that it runs even after a failed page, where a leading ok would
    // short-circuit past it. The status is read after it, so errors from finishing the document
    // count too.
    ok = storage->destroy() && ok && (job.status().code() & kel::KEL_ERROR) == 0;
    if (!ok) {
        // What the earlier pages made is no document of the pages asked for.
        std::remove(a.out.c_str());
        std::cerr << "kel-doc: " << a.out << " not written: " << job.status().message() << "\n";
    }
    return ok ? 0 : 1;
}

}  // namespace kel_doc
