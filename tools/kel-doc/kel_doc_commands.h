#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kel_doc {

// kel-doc kvd and kel-doc pdf: the arguments after the command name; the exit status.
int kvd_command(int argc, char** argv);
int pdf_command(int argc, char** argv);

// UTF-8 as UTF-16 code units into a zero-filled field of units; false for malformed text or
// more than units - 1 units.
bool to_utf16(const std::string& text, std::uint16_t* out, std::size_t units);

// One page of a document as the storages take it: coded bytes and what they describe.
struct CodedPage {
    enum class Coding { jpeg, mmr };
    Coding coding = Coding::jpeg;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    unsigned channels = 1;
    unsigned bits = 8;
    std::vector<std::uint8_t> bytes;
};

// A JPEG file as it is, or a PBM coded as MMR; false with a message on stderr.
bool load_page(const std::string& path, CodedPage& page);

}  // namespace kel_doc
