#pragma once

#include <ostream>
#include <string>

struct DecodeRequest {
    std::string input;
    std::string output;
    unsigned int page = 0;
    // CCITT pages read as run-length lines and expanded again.
    bool run_length = false;
    // The bare rows as the reader delivers them, with no colour conversion.
    bool raw = false;
};

namespace kel_image {
struct Image;
}

// One page of a TIFF file as the reader's chain delivers it; 0, or 1 after printing the status.
int read_tiff_page(const DecodeRequest& request, kel_image::Image& image);

// Writes one page of a TIFF file as the reader's chain delivers it; 0, or 1 with a message.
int decode_tiff_page(const DecodeRequest& request, std::ostream& err);
