/*
 * Turns raw bytes into numbers, sums, text and image files, with ICU doing the decoding and
 * libtiff the image. The functions share no state except a counter that keeps temporary TIFF names
 * distinct. Bounded variants check the length first and then hand on to the simple ones: span
 * readers to pointer readers, length checksums to whole-buffer checksums, which both end in one
 * summing template. The TIFF export derives the row geometry from the file size, lets writeTiff
 * fill a temporary file and renames it as the last step.
 */
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds each word byte by byte, so the result depends neither on the host's byte order nor on the
// alignment of the data. With 16-bit words, 01 02 03 gives 0x0102 and the odd 03 is left out.
template <typename Word>
std::uint32_t sumBigEndianWords(std::span<const std::uint8_t> data) {
    constexpr std::size_t kSize = sizeof(Word);
    // Rounded down to a multiple of the word size, so data[i + k] stays inside the span; 7 bytes
    // of 32-bit words give whole = 4.
    const std::size_t whole = data.size() - data.size() % kSize;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < whole; i += kSize) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < kSize; ++k) word = (word << 8) | data[i + k];
        sum += word;  // unsigned: wraps at 2^32
    }
    return sum;
}

// The comparison is made in 64 bits before the cast to size_t, so a huge length cannot be cut down
// to one that seems to fit. No value means the length was too big.
std::optional<std::span<const std::uint8_t>> checkedPrefix(std::span<const std::uint8_t> buffer,
                                                           std::uint64_t length) {
    if (length > buffer.size()) return std::nullopt;
    return buffer.first(static_cast<std::size_t>(length));
}

// ICU converter names. The UTF-16 names fix the byte order, and a value outside the enumeration
// gives nullptr, which the caller has to test before opening a converter.
const char* converterName(LogStringEncoding encoding) {
    switch (encoding) {
        case LogStringEncoding::UTF8:
            return "UTF-8";
        case LogStringEncoding::ISOLatin1:
            return "ISO-8859-1";
        case LogStringEncoding::UTF16LE:
            return "UTF-16LE";
        case LogStringEncoding::UTF16BE:
            return "UTF-16BE";
    }
    return nullptr;
}

// These deleters let unique_ptr release C handles on every return path; unique_ptr does not call
// them for a null handle, which matters for fclose.
struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes the raw rows from `raw` (exactly rowBytes * height bytes) as an uncompressed TIFF in a
// new file; false on any failure, the caller then removes the file.
bool writeTiff(int fd, const std::string& name, std::FILE* raw, std::uint32_t width,
               std::uint32_t height, std::uint16_t bitsPerSample, std::uint16_t samples,
               std::uint64_t rowBytes) {
    // On success the TIFF handle owns fd and TIFFClose closes it when this function returns. On
    // failure fd still belongs to this function, hence the explicit close. Either way the caller
    // must not close it again.
    std::unique_ptr<TIFF, TiffClose> tiff(TIFFFdOpen(fd, name.c_str(), "w"));
    if (!tiff) {
        close(fd);
        return false;
    }
    // Strips of about 64 KiB keep the buffer small for large scans.
    const std::uint64_t rowsPerStrip = std::max<std::uint64_t>(1, (64 * 1024) / rowBytes);
    // rowBytes must not be 0 here; the caller ensures it by refusing images without pixels. A row
    // wider than 64 KiB gets a strip of its own, and a small image one strip of height rows. Rows
    // of 300 bytes give 65536 / 300 = 218 rows per strip.
    const std::uint32_t stripRows =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(rowsPerStrip, height));
    TIFF* t = tiff.get();
    // The size and sample tags have to be set before the first strip is written, because libtiff
    // computes strip sizes from them. Minimum-is-black makes a 1 bit white in black-and-white
    // images.
    if (!TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width) ||
        !TIFFSetField(t, TIFFTAG_IMAGELENGTH, height) ||
        !TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bitsPerSample) ||
        !TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples) ||
        !TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                      samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK) ||
        !TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) ||
        !TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) ||
        !TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) ||
        !TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, stripRows)) {
        return false;
    }
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(rowBytes * stripRows));
    std::uint32_t row = 0;
    for (tstrip_t index = 0; row < height; ++index) {
        // The last strip holds just the rows that are left: 300 rows in strips of 218 end with one
        // of 82.
        const std::uint32_t rows = std::min(stripRows, height - row);
        const auto bytes = static_cast<std::size_t>(rowBytes * rows);
        // A short read, such as from a dump that shrank after its size was taken, fails the export
        // rather than padding the image.
        if (std::fread(strip.data(), 1, bytes, raw) != bytes) return false;
        if (TIFFWriteEncodedStrip(t, index, strip.data(), static_cast<tmsize_t>(bytes)) < 0) {
            return false;
        }
        row += rows;
    }
    // TIFFClose returns nothing, so the directory and buffered data are forced out here, while a
    // write error can still stop the caller from renaming the file.
    return TIFFWriteDirectory(t) != 0 && TIFFFlush(t) != 0;
}

}  // namespace

bool comKorvalenNdLoomfieldScannerMRVUtility::GetBit_withBitNum(std::uint8_t value,
                                                                std::int32_t bitNum) {
    // The conversion to unsigned makes negative numbers wrap too: -25 & 31 is 7. Masking also
    // keeps the shift below the 32-bit width, beyond which it would be undefined.
    const auto bit = static_cast<std::uint32_t>(bitNum) & 31u;
    return ((static_cast<std::uint32_t>(value) >> bit) & 1u) != 0;
}

std::uint8_t comKorvalenNdLoomfieldScannerMRVUtility::GetBits_startBitNum_count(
    std::uint8_t value, std::int32_t startBit, std::int32_t count) {
    if (count <= 0) return 0;
    // Distance of the field's lowest bit from bit 0, computed in 64 bits because extreme arguments
    // would overflow 32. For 0xB4 with start 5 and count 3 the shift is 3: 0xB4 >> 3 is 10110, and
    // mask 111 leaves 110.
    const std::int64_t shift = static_cast<std::int64_t>(startBit) - count + 1;
    if (shift < 0 || shift >= 8) return 0;
    // Counts of 8 and more share the full-byte mask; 1u << count would be undefined from 32 on.
    const std::uint32_t mask = count >= 8 ? 0xFFu : (1u << count) - 1u;
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(value) >> shift) & mask);
}

// The pointer forms cannot check a length: the caller must guarantee 2 readable bytes here and 4
// for GetBigLong. Received data of uncertain size belongs in the span forms.
std::uint16_t comKorvalenNdLoomfieldScannerMRVUtility::GetBigShort(const std::uint8_t* bytes) {
    if (bytes == nullptr) return 0;
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

std::uint32_t comKorvalenNdLoomfieldScannerMRVUtility::GetBigLong(const std::uint8_t* bytes) {
    if (bytes == nullptr) return 0;
    // The cast comes before the shift because a 16-bit value promotes to signed int, where 0x8000
    // << 16 would not fit.
    return (static_cast<std::uint32_t>(GetBigShort(bytes)) << 16) | GetBigShort(bytes + 2);
}

std::uint16_t comKorvalenNdLoomfieldScannerMRVUtility::GetBigShort(
    std::span<const std::uint8_t> bytes) {
    return bytes.size() < 2 ? 0 : GetBigShort(bytes.data());
}

std::uint32_t comKorvalenNdLoomfieldScannerMRVUtility::GetBigLong(
    std::span<const std::uint8_t> bytes) {
    return bytes.size() < 4 ? 0 : GetBigLong(bytes.data());
}

// The whole buffer counts: an address-book block of 64 KiB or more must not have its length
// cut to 16 bits.
std::uint32_t comKorvalenNdLoomfieldScannerMRVUtility::checksum2(
    std::span<const std::uint8_t> data) {
    return sumBigEndianWords<std::uint16_t>(data);
}

std::uint32_t comKorvalenNdLoomfieldScannerMRVUtility::checksum4(
    std::span<const std::uint8_t> data) {
    return sumBigEndianWords<std::uint32_t>(data);
}

std::uint32_t comKorvalenNdLoomfieldScannerMRVUtility::checksum2_length(
    std::span<const std::uint8_t> buffer, std::uint64_t length) {
    // Having no data is treated as an ordinary empty case and returns 0 without an error line,
    // even when length is not 0. A result of 0 can thus also be a genuine sum or a refusal.
    if (buffer.data() == nullptr || length == 0) return 0;
    const auto data = checkedPrefix(buffer, length);
    if (!data) {
        MRV_LOG_ERRORF("length %llu beyond the buffer of %zu bytes",
                       static_cast<unsigned long long>(length), buffer.size());
        return 0;
    }
    return checksum2(*data);
}

std::uint32_t comKorvalenNdLoomfieldScannerMRVUtility::checksum4_length(
    std::span<const std::uint8_t> buffer, std::uint64_t length) {
    if (buffer.data() == nullptr || length == 0) return 0;
    const auto data = checkedPrefix(buffer, length);
    if (!data) {
        MRV_LOG_ERRORF("length %llu beyond the buffer of %zu bytes",
                       static_cast<unsigned long long>(length), buffer.size());
        return 0;
    }
    return checksum4(*data);
}

bool comKorvalenNdLoomfieldScannerMRVUtility::FileExist(std::string_view path) {
    if (path.empty()) return false;
    std::error_code ec;
    // The error_code overload keeps a missing or unreadable path from throwing. Links are
    // followed, so a link whose target is gone counts as missing.
    const auto status = fs::status(fs::path(path), ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

bool comKorvalenNdLoomfieldScannerMRVUtility::FolderExist(std::string_view path) {
    if (path.empty()) return false;
    std::error_code ec;
    return fs::is_directory(fs::path(path), ec);
}

bool comKorvalenNdLoomfieldScannerMRVUtility::DeleteFileOrFolder(std::string_view path) {
    if (path.empty()) return false;
    const fs::path item(path);
    std::error_code ec;
    // remove_all treats a missing path as success, so the existence test is what makes this return
    // false for one.
    if (!fs::exists(fs::status(item, ec))) return false;
    fs::remove_all(item, ec);
    return !ec;
}

std::string comKorvalenNdLoomfieldScannerMRVUtility::ToNSString2(const char* bytes) {
    return bytes == nullptr ? std::string() : std::string(bytes);
}

std::optional<std::string> comKorvalenNdLoomfieldScannerMRVUtility::ToNSString_withLen_withEncoding(
    std::span<const std::uint8_t> bytes, std::int32_t length, LogStringEncoding encoding) {
    if (bytes.data() == nullptr || length == 0) return std::nullopt;
    // The sign is tested first; cast to unsigned, a negative length would otherwise become a huge
    // number.
    if (length < 0 || static_cast<std::uint64_t>(length) > bytes.size()) {
        MRV_LOG_ERRORF("length %d outside the buffer of %zu bytes", length, bytes.size());
        return std::nullopt;
    }
    const char* name = converterName(encoding);
    if (name == nullptr) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The ICU calls report through status, which must be U_ZERO_ERROR on entry, since they do
    // nothing when it already holds a failure.
    std::unique_ptr<UConverter, ConverterClose> converter(ucnv_open(name, &status));
    if (U_FAILURE(status)) return std::nullopt;
    // Malformed input is refused, not replaced.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    if (U_FAILURE(status)) return std::nullopt;
    // The length is passed explicitly, so NUL bytes inside the text are kept rather than ending
    // it.
    icu::UnicodeString text(reinterpret_cast<const char*>(bytes.data()), length, converter.get(),
                            status);
    if (U_FAILURE(status) || text.isBogus()) return std::nullopt;
    std::string out;
    text.toUTF8String(out);
    return out;
}

void comKorvalenNdLoomfieldScannerMRVUtility::
    CreateTiffImageFromRawFile_withImageWidth_withImageHeight_withIsGray_withIsBW_withOutFilePath(
        std::string_view rawPath, std::uint32_t width, std::uint32_t height, bool isGray, bool isBW,
        std::string_view outPath) {
    if (rawPath.empty() || height == 0 || outPath.empty()) {
        std::fputs("*** CreateTiffImageFromRawFile: ERROR param ***\n", stdout);
        return;
    }
    const std::string rawName(rawPath);
    std::unique_ptr<std::FILE, FileClose> raw(std::fopen(rawName.c_str(), "rbe"));
    struct stat info {};
    // The open stream is examined, not the path, so the size belongs to the very file that is read
    // later. The regular-file test also turns away folders and pipes, whose size says nothing
    // about image data.
    if (!raw || fstat(fileno(raw.get()), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size <= 0) {
        std::fputs("*** CreateTiffImageFromRawFile: ERROR file data null ***\n", stdout);
        return;
    }
    const auto fileLength = static_cast<std::uint64_t>(info.st_size);

    std::uint64_t pixels = 0;
    std::uint16_t bitsPerSample = 8;
    std::uint16_t samples = 1;
    std::uint64_t rowBytes = 0;
    // Black and white is tested first and wins when both flags are set. Its rows are padded to
    // whole bytes, so the width cannot be recovered from the file length and the caller's value is
    // used: 13 pixels take (13 + 7) / 8 = 2 bytes.
    if (isBW) {
        pixels = width;
        bitsPerSample = 1;
        rowBytes = (pixels + 7) / 8;
    } else if (isGray) {
        pixels = fileLength / height;
        rowBytes = pixels;
    } else {
        pixels = fileLength / height / 3;
        samples = 3;
        rowBytes = pixels * 3;
    }
    // Classic TIFF holds 32-bit offsets; a bigger image cannot be written.
    const std::uint64_t imageBytes = rowBytes * height;
    if (pixels == 0 || pixels > UINT32_MAX || imageBytes > 0xFFFF0000ull) {
        std::fputs("ERROR param for TIFF ", stdout);
        return;
    }
    // The divisions above round down, so this catches dumps that do not split into equal rows:
    // 1001 bytes at height 10 give 100 pixels and 1000 image bytes, which is refused.
    if (fileLength != imageBytes) {
        std::fputs("Raw image export to TIFF fail", stdout);
        return;
    }

    // Written beside the target and renamed over it, so a failure never leaves a partial file.
    static std::atomic<unsigned> serial{0};
    const std::string outName(outPath);
    const std::string tempName = outName + "." + std::to_string(getpid()) + "." +
                                 std::to_string(serial.fetch_add(1)) + ".tmp";
    // O_EXCL refuses a name that already exists, so another file is never overwritten under the
    // temporary name.
    const int fd = open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    bool written = fd >= 0 && writeTiff(fd, tempName, raw.get(), static_cast<std::uint32_t>(pixels),
                                        height, bitsPerSample, samples, rowBytes);
    // writeTiff has closed the file by now. The temporary lies in the target's folder, so the
    // rename stays within one file system and replaces an existing target in one step.
    if (written && std::rename(tempName.c_str(), outName.c_str()) != 0) written = false;
    if (!written) {
        // Without a descriptor this call created no file, and whatever has that name is not its to
        // delete.
        if (fd >= 0) unlink(tempName.c_str());
        std::fputs("Raw image export to TIFF fail", stdout);
    }
}

// Plain-function forms.
bool GetBit(std::uint8_t value, std::int32_t bitNum) {
    return comKorvalenNdLoomfieldScannerMRVUtility::GetBit_withBitNum(value, bitNum);
}

std::uint8_t GetBits(std::uint8_t value, std::int32_t startBit, std::int32_t count) {
    return comKorvalenNdLoomfieldScannerMRVUtility::GetBits_startBitNum_count(value, startBit,
                                                                              count);
}

std::uint16_t GetBigShort(const std::uint8_t* bytes) {
    return comKorvalenNdLoomfieldScannerMRVUtility::GetBigShort(bytes);
}

std::uint32_t GetBigLong(const std::uint8_t* bytes) {
    return comKorvalenNdLoomfieldScannerMRVUtility::GetBigLong(bytes);
}
