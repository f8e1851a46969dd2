// Images made from raw rows and written to files by type identifier: a sequential data
// provider, an image over it and a destination that takes one image with its properties
// ("DPIWidth", "DPIHeight", "Orientation"). Rows are 1-bit gray (a set bit is white), 8-bit
// gray or 24-bit RGB; other layouts make no image. The rows are pulled from the provider while
// the destination is finalised, so memory stays bounded whatever the page size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/plist/PlistValue.h"

namespace platform::imageio {

struct DataProviderSequentialCallbacks {
    unsigned version = 0;
    // Bytes copied into buffer (null: consumed without copying); 0 ends the data.
    std::size_t (*getBytes)(void* info, void* buffer, std::size_t count) = nullptr;
    std::int64_t (*skipForward)(void* info, std::int64_t count) = nullptr;
    void (*rewind)(void* info) = nullptr;
    void (*releaseInfo)(void* info) = nullptr;
};

class DataProvider {
public:
    virtual ~DataProvider() = default;
    // Up to count bytes; fewer only at the end of the data.
    virtual std::size_t read(std::uint8_t* buffer, std::size_t count) = 0;
};
using DataProviderRef = std::shared_ptr<DataProvider>;

// None without getBytes or for another version. releaseInfo runs when the last holder goes.
DataProviderRef CGDataProviderCreateSequential(void* info,
                                               const DataProviderSequentialCallbacks& callbacks);
// The bytes of a file; none when it cannot be opened.
DataProviderRef CGDataProviderCreateWithFilename(const std::string& path);

enum class ColorSpace { gray, rgb };

struct Image {
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t bitsPerComponent = 0;
    std::size_t bitsPerPixel = 0;
    std::size_t bytesPerRow = 0;
    ColorSpace space = ColorSpace::gray;
    DataProviderRef provider;
};
using ImageRef = std::shared_ptr<const Image>;

// None for an empty size, a layout other than the three, rows shorter than the pixels or a
// page whose byte count does not fit.
ImageRef CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                       std::size_t bitsPerPixel, std::size_t bytesPerRow, ColorSpace space,
                       DataProviderRef provider);

// The pixel layout of the rows a writer gets.
enum class RowLayout { gray1, gray8, rgb24 };

// What a writer is handed: the geometry, the properties and the rows in order.
class ImageRows {
public:
    ImageRows(const Image& image, const platform::PlistValue* properties);
    RowLayout layout() const { return layout_; }
    std::size_t width() const { return image_.width; }
    std::size_t height() const { return image_.height; }
    // The bytes that hold the pixels of one row (a 1-bit row's padding bits cleared).
    std::size_t pixelBytes() const { return pixelBytes_; }
    // 0 when the properties leave it out.
    double dpiX() const { return dpiX_; }
    double dpiY() const { return dpiY_; }
    // 1 (upright) unless the properties say 1..8.
    int orientation() const { return orientation_; }
    // The next row's pixel bytes, or none when the data end early (the writer then fails).
    std::optional<std::span<const std::uint8_t>> next() { return nextRows(1); }
    // The next rows, at most maxRows of them in one read of the data, each pixelBytes() long one
    // after the other; fewer when the data end early, none when not one more row is there.
    std::optional<std::span<const std::uint8_t>> nextRows(std::size_t maxRows);

private:
    const Image& image_;
    RowLayout layout_;
    std::size_t pixelBytes_;
    double dpiX_ = 0;
    double dpiY_ = 0;
    int orientation_ = 1;
    std::size_t rowsLeft_;
    bool ended_ = false;  // the data ended before the image did
    std::vector<std::uint8_t> rows_;
};

// Writes the whole image to the file; false on any failure (the caller removes the file).
using ImageWriter = bool (*)(const std::string& path, ImageRows& rows);

// Adds or replaces the writer of a type identifier (compared without regard to case).
// "public.png" and "com.microsoft.bmp" are built in.
void registerImageWriter(const std::string& typeIdentifier, ImageWriter writer);

class ImageDestination {
public:
    ImageDestination(std::string path, ImageWriter writer)
        : path_(std::move(path)), writer_(writer) {}
    // The one image and its properties (a dictionary, or null).
    void addImage(ImageRef image, const platform::PlistValue* properties);
    // Writes the file; false (and no file left) when there is no image or writing failed.
    bool finalize();

private:
    std::string path_;
    ImageWriter writer_;
    ImageRef image_;
    std::optional<platform::PlistValue> properties_;
};

// The type identifiers that have a writer.
std::vector<std::string> CGImageDestinationCopyTypeIdentifiers();

// None for a type without writer or a count other than 1.
std::unique_ptr<ImageDestination> CGImageDestinationCreateWithURL(const std::string& path,
                                                                  const std::string& typeIdentifier,
                                                                  std::size_t count);

}  // namespace platform::imageio
