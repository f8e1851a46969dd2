// The picture of a picture watermark as the printing system reads it: a BMP copy in a folder
// every user can pass through, readable by the filter that runs as another user.
#pragma once

#include <optional>
#include <string>

namespace trav::watermark {

struct PictureSize {
    double width = 0;  // points
    double height = 0;
};

// The picture's size in points (72 a inch, by the resolution the file gives); none when the
// file cannot be read as a picture.
std::optional<PictureSize> pictureSizeInPoints(const std::string& path);

// $TMPDIR when it is a folder others may pass through, else the system's temporary folder.
std::string pictureTemporaryFolder();

// A new BMP copy of the picture, mode 0644, named by mkstemp in the temporary folder; none,
// with nothing left behind, when it cannot be made. The copy is left for the printing system.
std::optional<std::string> writePictureBmpCopy(const std::string& picture);

}  // namespace trav::watermark
