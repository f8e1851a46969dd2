#pragma once

#include "kel/src/framework/base/public/kel_utility.h"
#include "kel/src/framework/io/public/kel_endian.h"

namespace kel {

class KEL_InputStorage;

// The 8-byte header of a TIFF file: byte order and first directory offset.
class KEL_TIFFImageFileHeader : public KEL_Utility {
public:
    // The file's byte order as the library codes it (not the "II"/"MM" mark).
    enum EndianType : unsigned int { big_endian = 0, little_endian = 1 };

    explicit KEL_TIFFImageFileHeader(KEL_Manager& manager) : KEL_Utility(manager) {}

    static KEL_TIFFImageFileHeader* create(KEL_Manager& manager);

    // Reads the header at the storage's current position.
    bool load(KEL_InputStorage* storage);

    EndianType endian() const { return endian_; }
    unsigned int first_ifd_offset() const { return first_ifd_offset_; }

    // The library's coding of a byte-order mark ("II" 0x4949 is 1, "MM" 0x4D4D is 0), and the
    // same order as the typed readers and writers take it.
    static EndianType endian_from_mark(unsigned short mark);
    static KEL_Endian kel_endian(EndianType order);

private:
    EndianType endian_ = little_endian;
    unsigned int first_ifd_offset_ = 0;
};

}  // namespace kel
