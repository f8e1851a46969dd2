// kel-doc kvd: a multi-page KVD document from JPEG and PBM pages with optional PNM thumbnails.

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdstorageimpl.h"
#include "kel/src/qvextension/kvd/testing/kel_kvdpagefeeder.h"
#include "tools/kel-doc/kel_doc_commands.h"
#include "tools/kel-image/Image.h"

namespace kel_doc {

namespace {

using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;
using Option = kel::KEL_WriteKVDStorage::Option;

struct Arguments {
    std::string out;
    bool same_size = false;
    bool reverse = false;
    std::string creator;
    std::string temp_dir;
    std::vector<std::string> attributes;
    std::vector<std::string> pages;
};

bool parse(int argc, char** argv, Arguments& a) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "-o" && has_value) {
            a.out = argv[++i];
        } else if (arg == "--same-size") {
            a.same_size = true;
        } else if (arg == "--reverse") {
            a.reverse = true;
        } else if (arg == "--creator" && has_value) {
            a.creator = argv[++i];
        } else if (arg == "--attr" && has_value) {
            a.attributes.push_back(argv[++i]);
        } else if (arg == "--temp-dir" && has_value) {
            a.temp_dir = argv[++i];
        } else if (!arg.empty() && arg[0] != '-') {
            a.pages.push_back(arg);
        } else {
            return false;
        }
    }
    return !a.out.empty() && !a.pages.empty();
}

// KIND:NAME=VALUE; kind 2 takes text, the other kinds an integer.
bool add_attribute(Option& option, const std::string& spec) {
    const std::size_t colon = spec.find(':');
    const std::size_t equals = spec.find('=', colon == std::string::npos ? 0 : colon);
    if (colon == std::string::npos || equals == std::string::npos) return false;
    char* end = nullptr;
    const long kind = std::strtol(spec.c_str(), &end, 10);
    if (end != spec.c_str() + colon || kind < 1 || kind > 5) return false;
    Option::Attribute a;
    a.kind = static_cast<std::int32_t>(kind);
    const std::string value = spec.substr(equals + 1);
    if (!to_utf16(spec.substr(colon + 1, equals - colon - 1), a.name, 256)) return false;
    if (kind == 2) {
        if (!to_utf16(value, a.value.text, 1025)) return false;
    } else {
        const long long number = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || number < INT32_MIN || number > INT32_MAX) return false;
        a.value.number = static_cast<std::int32_t>(number);
    }
    return option.add_attribute(a);
}

bool make_option(const Arguments& a, Option& option) {
    option.same_size(a.same_size);
    option.page_reverse(a.reverse);
    option.creator(a.creator.c_str());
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

// PAGE[,THUMB.pnm] through the storage.
bool write_page(kel::KEL_WriteKVDStorageImpl& storage, kel::KEL_Manager& job,
                const std::string& spec) {
    const std::size_t comma = spec.find(',');
    CodedPage page;
    if (!load_page(spec.substr(0, comma), page)) return false;
    kel::KEL_Header header(job), thumb_header(job);
    header.width = page.width;
    header.height = page.height;
    header.bits = static_cast<std::uint16_t>(page.bits);
    header.channels = static_cast<std::uint16_t>(page.channels);
    header.encode_type(page.coding == CodedPage::Coding::jpeg ? kel::KEL_EncodeType::jpeg()
                                                              : kel::KEL_EncodeType::mmr());
    kel_image::Image thumb;
    if (comma != std::string::npos) {
        if (!kel_image::read_pnm(spec.substr(comma + 1), thumb) || thumb.bits != 8 ||
            (thumb.channels != 1 && thumb.channels != 3)) {
            std::cerr << "kel-doc: " << spec.substr(comma + 1) << ": a thumbnail is a PGM or PPM\n";
            return false;
        }
        thumb_header.width = thumb.width;
        thumb_header.height = thumb.height;
        thumb_header.bits = 8;
        thumb_header.channels = static_cast<std::uint16_t>(thumb.channels);
    }
    return kel::testing::feed_kvd_page(storage, header, kel::KEL_WriteKVDOption(), page.bytes,
                                       comma != std::string::npos ? &thumb_header : nullptr,
                                       thumb.samples);
}

}  // namespace

int kvd_command(int argc, char** argv) {
    Arguments a;
    if (!parse(argc, argv, a)) {
        std::cerr
            << "usage: kel-doc kvd -o OUT [--same-size] [--reverse] [--creator TEXT]\n"
               "           [--attr KIND:NAME=VALUE]... [--temp-dir DIR] PAGE[,THUMB.pnm]...\n";
        return 2;
    }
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
    for (const std::string& spec : a.pages) {
        ok = write_page(*static_cast<kel::KEL_WriteKVDStorageImpl*>(storage), job, spec);
        if (!ok) {
            // The document is cancelled at termination.
            job.status(kel::KEL_ERROR_INVALID_DATA, "kel-doc kvd");
            break;
        }
    }
    ok = storage->destroy() && ok && (job.status().code() & kel::KEL_ERROR) == 0;
    if (!ok)
        std::cerr << "kel-doc: " << a.out << " not written: " << job.status().message() << "\n";
    return ok ? 0 : 1;
}

}  // namespace kel_doc
