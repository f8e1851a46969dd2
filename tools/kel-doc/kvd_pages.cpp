// Pages for the document storages: JPEG files pass unchanged, PBM files are MMR-coded.

#include <iostream>

#include "kel/src/core/QVCCITT/public/QVMMREncoder.h"
#include "tools/kel-doc/kel_doc_commands.h"
#include "tools/kel-image/Image.h"

namespace kel_doc {

namespace {

// Returns false in every case, so a caller can report and leave in one statement.
bool fail(const std::string& path, const std::string& why) {
    std::cerr << "kel-doc: " << path << ": " << why << "\n";
    return false;
}

// The frame header of a JPEG: size and components.
bool read_jpeg_frame(const std::vector<std::uint8_t>& b, CodedPage& page) {
    // Starts after the two bytes of the start marker, which load_page has checked.
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF) return false;
        const unsigned marker = b[at + 1];
        const std::size_t length = (std::size_t{b[at + 2]} << 8) | b[at + 3];
        // C4, C8 and CC lie within the frame header range but do not start a frame.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The fields read below end at offset 9 from the marker, which a length of at least 8
            // inside the file covers.
            if (length < 8 || at + 2 + length > b.size()) return false;
            page.bits = b[at + 4];
            page.height = (std::uint64_t{b[at + 5]} << 8) | b[at + 6];
            page.width = (std::uint64_t{b[at + 7]} << 8) | b[at + 8];
            page.channels = b[at + 9];
            return true;
        }
        if (length < 2) return false;
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16 is
        // followed by one at 20.
        at += 2 + length;
    }
    return false;
}

// Collects the encoder's output in memory, byte by byte.
struct ByteSink : QVCCITTEncoder::DataOutStream {
    bool put(unsigned char byte) override {
        bytes.push_back(byte);
        return true;
    }
    std::vector<std::uint8_t> bytes;
};

}  // namespace

bool load_page(const std::string& path, CodedPage& page) {
    std::vector<std::uint8_t> bytes;
    if (!kel_image::read_file(path, bytes)) return fail(path, "cannot be read");
    if (bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        page.coding = CodedPage::Coding::jpeg;
        // The frame's values are already in page when they are checked, so after a failure page
        // may be partly filled.
        if (!read_jpeg_frame(bytes, page) || page.bits != 8 ||
            (page.channels != 1 && page.channels != 3)) {
            return fail(path, "not an 8-bit gray or colour JPEG");
        }
        page.bytes = std::move(bytes);
        return true;
    }
    kel_image::Image image;
    if (!kel_image::read_pnm(path, image)) return false;
    // The encoder takes 32-bit sizes, so larger ones are refused before the casts below.
    if (image.bits != 1 || image.channels != 1 || image.width > UINT32_MAX ||
        image.height > UINT32_MAX) {
        return fail(path, "a page is a JPEG or a PBM");
    }
    // Declared before the encoder, which keeps a pointer to it, so that it is destroyed after it.
    ByteSink sink;
    QVMMREncoder encoder(&sink, static_cast<std::uint32_t>(image.width),
                         static_cast<std::uint32_t>(image.height), nullptr, nullptr, nullptr);
    const std::uint64_t row = image.row_bytes();
    for (std::uint64_t y = 0; y < image.height; ++y) {
        if (!encoder.encode(image.samples.data() + y * row)) return fail(path, "MMR coding failed");
    }
    page.coding = CodedPage::Coding::mmr;
    page.width = image.width;
    page.height = image.height;
    page.channels = 1;
    page.bits = 1;
    // The bytes are moved out only after the last row has been coded.
    page.bytes = std::move(sink.bytes);
    return true;
}

}  // namespace kel_doc
