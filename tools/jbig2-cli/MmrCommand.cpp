/*
 * Passes the coded bytes of a G4 TIFF's single strip to the JBIG2 module's MMR decoder and writes
 * the resulting bitmap as a binary PBM. libtiff only unpacks the container here: read_strip takes
 * the strip raw, along with its size and polarity, into a G4Strip. jbig2_cli_mmr then feeds those
 * bytes through a read callback, and write_pbm emits the rows, inverted when the TIFF's polarity
 * differs from PBM's.
 */
#include "tools/jbig2-cli/MmrCommand.h"

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"

namespace {

// Lets unique_ptr close the handle on every return path of read_strip.
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

struct G4Strip {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool min_is_black = false;
    std::vector<std::uint8_t> data;
};

bool read_strip(const char* path, G4Strip& strip) {
    const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path, "r"));
    if (!tiff) {
        return false;
    }
    std::uint16_t compression = 0;
    std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(tiff.get(), TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &strip.width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &strip.height);
    if (compression != COMPRESSION_CCITTFAX4 || TIFFNumberOfStrips(tiff.get()) != 1) {
        std::fprintf(stderr, "jbig2-cli: %s is not a single-strip G4 TIFF\n", path);
        return false;
    }
    // PBM stores black as 1, so a strip in which 0 is black has to be inverted on output.
    strip.min_is_black = photometric == PHOTOMETRIC_MINISBLACK;
    const tmsize_t size = TIFFRawStripSize(tiff.get(), 0);
    // The size is later cast to 32 bits for the decoder, so larger strips are refused here.
    if (size <= 0 || size >= 0xFFFFFFFF) {
        return false;
    }
    strip.data.resize(static_cast<std::size_t>(size));
    const tmsize_t got = TIFFReadRawStrip(tiff.get(), 0, strip.data.data(), size);
    if (got <= 0) {
        return false;
    }
    // Trimmed to what was read, since the vector's size is the length the decoder is told.
    strip.data.resize(static_cast<std::size_t>(got));
    return true;
}

// Inverts the pixels of a row, leaving the padding bits 0.
void invert_row(std::uint8_t* row, std::uint32_t width) {
    const std::uint32_t bytes = (width + 7) / 8;
    for (std::uint32_t i = 0; i < bytes; ++i) {
        row[i] = static_cast<std::uint8_t>(~row[i]);
    }
    // For width 10 the row has 2 bytes and the mask is 0xC0, keeping the last two pixels. At a
    // multiple of 8 the mask would come out as 0 and wipe eight real pixels.
    if (width % 8 != 0) {
        row[bytes - 1] &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
    }
}

bool write_pbm(JBF2Bitmap* bitmap, bool invert, std::FILE* out) {
    const std::uint32_t width = jbf2_bitmap_width(bitmap);
    const std::uint32_t height = jbf2_bitmap_height(bitmap);
    std::fprintf(out, "P4\n%u %u\n", width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = jbf2_bitmap_line(bitmap, y);
        if (invert) {
            invert_row(row, width);
        }
        if (std::fwrite(row, 1, jbf2_bitmap_stride(bitmap), out) != jbf2_bitmap_stride(bitmap)) {
            return false;
        }
    }
    // Flushing brings out a write error still hidden in the stream's buffer.
    return std::fflush(out) == 0;
}

}  // namespace

int jbig2_cli_mmr(const char* tiff_path, std::FILE* out) {
    G4Strip strip;
    if (!read_strip(tiff_path, strip)) {
        return 1;
    }
    JBF2Error error = 0;
    JBF2IoBuffer* source = jbf2_io_buffer_new(&error, strip.data.data(),
                                              static_cast<std::uint32_t>(strip.data.size()));
    JBF2Io* io = jbf2_io_new(&error);
    jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
    JBF2Bitmap* bitmap = jbf2_bitmap_new_with(&error, strip.width, strip.height, 0, 0, 0);
    jbf2_bitmap_read_mmr(bitmap, static_cast<std::uint32_t>(strip.data.size()), io);
    int status = 0;
    // A bitmap without a first row counts as a failure even when no error is set; the message then
    // may fall back to "no rows".
    if (error != 0 || jbf2_bitmap_line(bitmap, 0) == nullptr) {
        const char* text = jbf2_error_string(&error);
        std::fprintf(stderr, "jbig2-cli: %s: error %d (%s)\n", tiff_path, error,
                     text != nullptr ? text : "no rows");
        status = 1;
    } else if (!write_pbm(bitmap, strip.min_is_black, out)) {
        std::fprintf(stderr, "jbig2-cli: cannot write the output\n");
        status = 1;
    }
    jbf2_bitmap_free(bitmap);
    jbf2_io_free(io);
    jbf2_io_buffer_free(source);
    return status;
}
