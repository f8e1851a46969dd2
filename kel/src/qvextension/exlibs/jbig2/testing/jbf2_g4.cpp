/*
 * Moves bi-level pages in and out of CCITT G4 through libtiff and temporary files, so that libtiff
 * can stand as an independent coder and decoder. One path writes a page as a TIFF and reads its
 * strip back undecoded; the other wraps a given raw strip in a TIFF and lets libtiff decode it.
 * Both use the same tags, which make the whole page strip 0, and unlink the temporary file they
 * made.
 */
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_g4.h"

#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// The tags of a one-strip G4 page.
void set_g4_tags(TIFF* tiff, std::uint32_t width, std::uint32_t height, bool min_is_black) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 min_is_black ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
}

}  // namespace

bool jbf2_write_g4_tiff(const char* path, const qvccitt_testing::BitPage& page, bool min_is_black) {
    TIFF* tiff = TIFFOpen(path, "w");
    if (tiff == nullptr) {
        return false;
    }
    set_g4_tags(tiff, page.width, page.height, min_is_black);
    std::vector<std::uint8_t> rows = page.rows;
    // Inverting the samples together with the photometric tag keeps the picture the same: a row
    // byte 0xF0 is stored as 0x0F, where 0 now means black.
    if (min_is_black) {
        for (std::uint8_t& byte : rows) {
            byte = static_cast<std::uint8_t>(~byte);
        }
    }
    const bool written =
        TIFFWriteEncodedStrip(tiff, 0, rows.data(), static_cast<tmsize_t>(rows.size())) >= 0;
    TIFFClose(tiff);
    return written;
}

std::vector<std::uint8_t> jbf2_g4_strip(const qvccitt_testing::BitPage& page) {
    char path[] = "/tmp/jbf2_g4_XXXXXX";
    // mkstemp fills in the X's in place, so path has to be a writable array. The descriptor is
    // closed at once because libtiff opens the file by name.
    const int fd = mkstemp(path);
    if (fd < 0) {
        return {};
    }
    close(fd);
    std::vector<std::uint8_t> strip;
    if (jbf2_write_g4_tiff(path, page, false)) {
        if (TIFF* tiff = TIFFOpen(path, "r"); tiff != nullptr) {
            strip.resize(static_cast<std::size_t>(TIFFRawStripSize(tiff, 0)));
            const tmsize_t got =
                TIFFReadRawStrip(tiff, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
            // Cut to the bytes really read; a failed read gives a negative count and leaves the
            // strip empty.
            strip.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
            TIFFClose(tiff);
        }
    }
    unlink(path);
    return strip;
}

std::vector<std::uint8_t> jbf2_libtiff_g4_rows(const std::vector<std::uint8_t>& strip,
                                               std::uint32_t width, std::uint32_t height) {
    char path[] = "/tmp/jbf2_g4_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return {};
    }
    close(fd);
    // The blank page only supplies the byte count of its packed rows.
    const qvccitt_testing::BitPage page = qvccitt_testing::blank_page(width, height);
    std::vector<std::uint8_t> rows(page.rows.size());
    if (TIFF* tiff = TIFFOpen(path, "w"); tiff != nullptr) {
        set_g4_tags(tiff, width, height, false);
        TIFFWriteRawStrip(tiff, 0, const_cast<std::uint8_t*>(strip.data()),
                          static_cast<tmsize_t>(strip.size()));
        TIFFClose(tiff);
    }
    TIFF* tiff = TIFFOpen(path, "r");
    // A decode that yields fewer bytes than the whole page counts as a refusal.
    const bool read = tiff != nullptr && TIFFReadEncodedStrip(tiff, 0, rows.data(),
                                                              static_cast<tmsize_t>(rows.size())) ==
                                             static_cast<tmsize_t>(rows.size());
    if (tiff != nullptr) {
        TIFFClose(tiff);
    }
    unlink(path);
    return read ? rows : std::vector<std::uint8_t>{};
}
