// Converting a picture file into another image format; a BMP comes out in the print path's
// layout (BmpLayout.h).
#pragma once

#include <string_view>

namespace trav {

enum ImageFileType {
    kImgTIFF = 0,
    kImgBMP = 1,
    kImgGIF = 2,
    kImgJPEG = 3,
    kImgPNG = 4,
    kImgJP2 = 5
};

// "tiff", "bmp", "gif", "jpg", "png", "jp2"; empty for another type.
std::string_view ImageTypeExtension(int type);

// Reads the source picture and writes it in the type's format, atomically. With
// `addExtension`, ".<extension>" is appended unless the destination already ends in it (in any
// case). 0; -50 for an absent path or a type above 5; 1001 when the source cannot be read or
// the encoding, the layout or the write fails.
int ConvertImgType(const char* source, const char* destination, int type, bool addExtension);

}  // namespace trav
