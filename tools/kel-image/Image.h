#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kel_image {

enum class Tone { gray, gray_reverse, rgb, none, cmyk, unknown };

// A raw image as the chain sees it: packed rows, 16-bit samples in host order.
struct Image {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    unsigned bits = 8;
    unsigned channels = 1;
    Tone tone = Tone::gray;
    std::vector<std::uint8_t> samples;

    std::uint64_t row_bytes() const { return (width * channels * bits + 7) / 8; }
};

// Binary PNM: P4 (1-bit gray_reverse, bits unchanged), P5 gray and P6 rgb with maxval up to
// 255 as 8-bit samples, above as 16-bit, scaled from maxval to 255 or 65535; PAM (P7) of depth 1 to
// 4 (gray, unknown, rgb, cmyk by depth) with TUPLTYPE GRAYSCALE, RGB, CMYK or none. False with a
// message on stderr.
bool read_pnm(const std::string& path, Image& image);

// PNM with maxval 255 or 65535; PAM for a path ending in ".pam" and for 2 or 4 channels; the
// bare samples when the path ends in ".raw".
bool write_image(const std::string& path, const Image& image);

bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes);

// A PNM file read block by block as a chain asks for its samples, so that they need not be
// held: the header first, then the samples in large reads.
class PnmStream {
public:
    PnmStream() = default;
    PnmStream(const PnmStream&) = delete;
    PnmStream& operator=(const PnmStream&) = delete;
    ~PnmStream();

    // The header of path into image (samples left empty). False, saying nothing, for a file
    // read_pnm reads whole instead: not a regular file, a header not within the first block, a
    // maxval other than 255 or 65535, less data than the header says.
    bool open(const std::string& path, Image& image);
    // The next block of samples, 16-bit ones in host order; false at the end, and on a failure
    // with a message (failed() then).
    bool next(const std::uint8_t*& data, std::size_t& n);
    bool failed() const { return failed_; }

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t left_ = 0;
    bool swap_ = false;
    bool failed_ = false;
    std::vector<std::uint8_t> block_;
};

class FileOut;

// The file write_image makes of an image of the layout, written piece by piece as the samples
// come, so that they need not be held: begun with the first piece, in place of the file named
// only once finished.
class ImageFile {
public:
    // layout's samples are not used.
    ImageFile(const std::string& path, const Image& layout);
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    ~ImageFile();

    // OUT.raw: the bare samples, whatever the layout.
    bool raw() const { return raw_; }
    // A PNM or PAM form exists for the layout.
    bool writable() const { return !head_.empty(); }
    // total sample bytes are exactly the rows of the layout.
    bool samples_fill(std::uint64_t total) const;

    // The next n sample bytes; false with a message when the file cannot be written.
    bool put(const std::uint8_t* samples, std::size_t n);
    // The file complete, closed and named; false with a message (and nothing named) otherwise.
    bool finish();
    // Drops the file begun; a file already under the name stays as it was.
    void discard();

private:
    std::string path_;
    Image layout_;
    bool raw_;
    std::string head_;
    bool swap_ = false;
    bool invert_ = false;
    std::unique_ptr<FileOut> out_;
    std::uint64_t put_ = 0;
    bool finished_ = false;
};

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace kel_image
