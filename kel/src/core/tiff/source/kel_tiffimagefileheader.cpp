/*
 * Reads a TIFF file header through the QVTIFF library and keeps the two facts needed to walk the
 * directories: the first directory offset and the byte order. Both are stored after the last
 * check, so a failed load() leaves earlier values in place.
 */
#include "kel/src/core/tiff/public/kel_tiffimagefileheader.h"

#include "kel/src/core/QVTIFF/public/qvtiff_imagefileheader.h"
#include "kel/src/core/tiff/source/kel_qvtiffclasses.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace {

// Offsets from here on do not fit the signed positions the library moves to.
constexpr unsigned int kFirstInvalidOffset = 0x80000000u;

}  // namespace

KEL_TIFFImageFileHeader* KEL_TIFFImageFileHeader::create(KEL_Manager& manager) {
    return kel_construct<KEL_TIFFImageFileHeader>(manager);
}

// Any mark other than the little-endian one counts as big-endian, so load() calls this after the
// library has accepted the header.
KEL_TIFFImageFileHeader::EndianType KEL_TIFFImageFileHeader::endian_from_mark(unsigned short mark) {
    return mark == QVTIFF_ImageFileHeader::kLittleEndian ? little_endian : big_endian;
}

KEL_Endian KEL_TIFFImageFileHeader::kel_endian(EndianType order) {
    return order == little_endian ? KEL_Endian(KEL_Endian::little) : KEL_Endian(KEL_Endian::big);
}

bool KEL_TIFFImageFileHeader::load(KEL_InputStorage* storage) {
    QVTIFF_ImageFileHeader header;
    // Starting as invalid lets a null storage take the same failure path as a failed read.
    QVTIFF_Status result = QVTIFF_Status::kInvalid;
    if (storage != nullptr) {
        KEL_QVTIFFAllocator allocator(manager());
        KEL_QVTIFFInputStorage input(&allocator, *storage);
        result = header.read(input);
    }
    if (!result.succeeded()) {
        KEL_QVTIFFStatus(manager(), result).report("KEL_TIFFImageFileHeaderload()");
        return false;
    }
    // 0x7FFFFFFF is the largest offset accepted.
    if (header.first_ifd_offset() >= kFirstInvalidOffset) {
        manager().status(KEL_ERROR_INVALID_DATA, "KEL_TIFFImageFileHeader::load() - invalid offset",
                         __FILE__, __LINE__);
        return false;
    }
    first_ifd_offset_ = header.first_ifd_offset();
    endian_ = endian_from_mark(header.byte_order());
    return true;
}

}  // namespace kel
