/*
 * Carries pixel rows from a data provider to a file writer chosen by type identifier.
 * CGImageCreate checks the geometry and only wraps the provider; no pixel is read until finalize()
 * builds an ImageRows and hands it to the writer, which then pulls the rows in order. The writer
 * table is shared by the whole process and guarded by a mutex, while images and destinations have
 * no locking of their own. Providers are shared, and their source is let go with the last holder.
 */
#include "platform/imageio/ImageIO.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include "platform/imageio/ImageWriters.h"

namespace platform::imageio {

namespace {

// Owns the caller's info pointer from construction on and gives it back through releaseInfo in the
// destructor.
class SequentialProvider final : public DataProvider {
public:
    SequentialProvider(void* info, const DataProviderSequentialCallbacks& callbacks)
        : info_(info), callbacks_(callbacks) {}
    ~SequentialProvider() override {
        if (callbacks_.releaseInfo != nullptr) callbacks_.releaseInfo(info_);
    }
    // A callback may deliver less than asked without being at its end, so it is called until count
    // is reached or it returns 0. This keeps the provider's rule that a short read means the end.
    std::size_t read(std::uint8_t* buffer, std::size_t count) override {
        std::size_t done = 0;
        while (done < count) {
            const std::size_t got = callbacks_.getBytes(info_, buffer + done, count - done);
            if (got == 0 || got > count - done) break;  // the end, or a callback over-reporting
            done += got;
        }
        return done;
    }

private:
    void* info_;
    DataProviderSequentialCallbacks callbacks_;
};

class FileProvider final : public DataProvider {
public:
    explicit FileProvider(std::FILE* file) : file_(file) {}
    ~FileProvider() override { std::fclose(file_); }
    std::size_t read(std::uint8_t* buffer, std::size_t count) override {
        return std::fread(buffer, 1, count, file_);
    }

private:
    std::FILE* file_;
};

// Type identifiers that differ only in case are one key, so registering "PUBLIC.PNG" replaces the
// "public.png" writer.
struct Caseless {
    bool operator()(const std::string& a, const std::string& b) const {
        return ::strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

std::mutex gWritersMutex;
// The table is built on first use, so registration does not depend on the order of static
// initialisation. Callers must hold gWritersMutex for as long as they use the reference.
std::map<std::string, ImageWriter, Caseless>& writers() {
    static std::map<std::string, ImageWriter, Caseless> table{{"public.png", &writePNG},
                                                              {"com.microsoft.bmp", &writeBMP}};
    return table;
}

std::optional<RowLayout> layoutOf(std::size_t bpc, std::size_t bpp, ColorSpace space) {
    if (space == ColorSpace::gray && bpc == 1 && bpp == 1) return RowLayout::gray1;
    if (space == ColorSpace::gray && bpc == 8 && bpp == 8) return RowLayout::gray8;
    if (space == ColorSpace::rgb && bpc == 8 && bpp == 24) return RowLayout::rgb24;
    return std::nullopt;
}

// Accepts an integer or a real. Null properties, a missing key and a value of another type all
// give 0, which the readers treat as not stated.
double numberAt(const platform::PlistValue* properties, const char* key) {
    const platform::PlistValue* value = properties != nullptr ? properties->find(key) : nullptr;
    if (value == nullptr) return 0;
    if (auto i = value->asInteger()) return static_cast<double>(*i);
    return value->asReal().value_or(0);
}

}  // namespace

DataProviderRef CGDataProviderCreateSequential(void* info,
                                               const DataProviderSequentialCallbacks& callbacks) {
    // A refused call does not run releaseInfo, so info then stays with the caller.
    if (callbacks.version != 0 || callbacks.getBytes == nullptr) return nullptr;
    return std::make_shared<SequentialProvider>(info, callbacks);
}

DataProviderRef CGDataProviderCreateWithFilename(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    return std::make_shared<FileProvider>(file);
}

ImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                       std::size_t bitsPerPixel, std::size_t bytesPerRow, ColorSpace space,
                       DataProviderRef provider) {
    if (!provider || width == 0 || height == 0) return nullptr;
    if (!layoutOf(bitsPerComponent, bitsPerPixel, space)) return nullptr;
    if (width > std::numeric_limits<std::size_t>::max() / bitsPerPixel) return nullptr;
    // Partial bytes count as whole ones: 13 one-bit pixels need (13 + 7) / 8 = 2 bytes. Longer
    // rows are allowed, and nextRows drops their spare bytes.
    if (bytesPerRow < (width * bitsPerPixel + 7) / 8) return nullptr;
    if (height > std::numeric_limits<std::size_t>::max() / bytesPerRow) return nullptr;
    return std::make_shared<const Image>(Image{width, height, bitsPerComponent, bitsPerPixel,
                                               bytesPerRow, space, std::move(provider)});
}

// The layout is dereferenced unchecked, so the image must have passed CGImageCreate. The image is
// held by reference and must outlive this object.
ImageRows::ImageRows(const Image& image, const platform::PlistValue* properties)
    : image_(image),
      layout_(*layoutOf(image.bitsPerComponent, image.bitsPerPixel, image.space)),
      pixelBytes_((image.width * image.bitsPerPixel + 7) / 8),
      rowsLeft_(image.height) {
    dpiX_ = numberAt(properties, "DPIWidth");
    dpiY_ = numberAt(properties, "DPIHeight");
    const double orientation = numberAt(properties, "Orientation");
    if (orientation >= 1 && orientation <= 8) orientation_ = static_cast<int>(orientation);
}

std::optional<std::span<const std::uint8_t>> ImageRows::nextRows(std::size_t maxRows) {
    // The image's byte count fits a size_t (CGImageCreate), so does that of its rows left.
    const std::size_t wanted = std::min(maxRows, rowsLeft_);
    if (ended_ || wanted == 0) return std::nullopt;
    try {
        // The buffer only grows and is reused, so a returned span is good only until the next
        // call.
        if (rows_.size() < wanted * image_.bytesPerRow) rows_.resize(wanted * image_.bytesPerRow);
    } catch (...) {
        ended_ = true;  // no memory for the rows: the writer fails
        return std::nullopt;
    }
    const std::size_t read = image_.provider->read(rows_.data(), wanted * image_.bytesPerRow);
    // A partial row at the end is dropped: 64 bytes of 13-byte rows give 4 rows. Those are still
    // returned now, and ended_ makes the next call give none.
    const std::size_t count = read / image_.bytesPerRow;
    if (count < wanted) ended_ = true;  // a short read is the end of the data
    if (count == 0) return std::nullopt;
    rowsLeft_ -= count;
    // Each row's pixel bytes moved up behind the previous row's, padding bits cleared.
    const std::size_t spare = pixelBytes_ * 8 - image_.width * image_.bitsPerPixel;
    // Row 0 is already in place. Going upwards, each row moves towards the front and overwrites
    // only bytes already used; memmove is needed because a row's old and new places can overlap.
    for (std::size_t y = 0; y < count; ++y) {
        std::uint8_t* row = rows_.data() + y * pixelBytes_;
        if (y != 0 && pixelBytes_ != image_.bytesPerRow) {
            std::memmove(row, rows_.data() + y * image_.bytesPerRow, pixelBytes_);
        }
        // 13 one-bit pixels in 2 bytes leave 3 spare bits, so the last byte is masked with 0xF8.
        if (spare != 0) row[pixelBytes_ - 1] &= static_cast<std::uint8_t>(0xFF << spare);
    }
    return std::span<const std::uint8_t>(rows_.data(), count * pixelBytes_);
}

// Destinations made earlier keep the writer they were created with.
void registerImageWriter(const std::string& typeIdentifier, ImageWriter writer) {
    std::lock_guard lock(gWritersMutex);
    writers()[typeIdentifier] = writer;
}

std::vector<std::string> CGImageDestinationCopyTypeIdentifiers() {
    std::lock_guard lock(gWritersMutex);
    std::vector<std::string> types;
    for (const auto& entry : writers()) types.push_back(entry.first);
    return types;
}

// The path is only stored here; whether it can be written shows in finalize().
std::unique_ptr<ImageDestination> CGImageDestinationCreateWithURL(const std::string& path,
                                                                  const std::string& typeIdentifier,
                                                                  std::size_t count) {
    if (count != 1 || path.empty()) return nullptr;
    std::lock_guard lock(gWritersMutex);
    const auto found = writers().find(typeIdentifier);
    if (found == writers().end()) return nullptr;
    return std::make_unique<ImageDestination>(path, found->second);
}

// The properties are copied, so the caller's dictionary need not live until finalize(). A later
// call replaces the image, and null properties leave those stored before.
void ImageDestination::addImage(ImageRef image, const platform::PlistValue* properties) {
    image_ = std::move(image);
    if (properties != nullptr) properties_ = *properties;
}

// Works once per added image: the image is dropped whatever the outcome, so a second call returns
// false without touching the file. A failed write removes whatever is at the path.
bool ImageDestination::finalize() {
    if (!image_) return false;
    ImageRows rows(*image_, properties_ ? &*properties_ : nullptr);
    const bool written = writer_(path_, rows);
    if (!written) std::remove(path_.c_str());
    image_.reset();  // lets the provider go
    return written;
}

}  // namespace platform::imageio
