/*
 * Reads and writes the 8 bytes that open a TIFF file: a two-byte order mark, the version and the
 * offset of the first directory. The mark is handled as single bytes, because only it tells which
 * byte order the remaining fields use.
 */
#include "kel/src/core/QVTIFF/public/qvtiff_imagefileheader.h"

#include "kel/src/core/QVTIFF/public/qvtiff_valuestorage.h"

namespace {

QVTIFF_Status read_version_and_offset(QVTIFF_ValueInputStorage& storage, unsigned short& version,
                                      unsigned int& offset) {
    const bool version_read = storage.get_uint16(version);
    const bool offset_read = version_read && storage.get_uint32(offset);
    return offset_read ? QVTIFF_Status::kSuccess : QVTIFF_Status::kStorageFailed;
}

// The mark is one byte repeated, so it reads the same in either byte order. Success needs all the
// puts to succeed.
QVTIFF_Status write_mark_and_fields(QVTIFF_ValueOutputStorage& storage, char mark_byte,
                                    unsigned short version, unsigned int offset) {
    const bool first = storage.put(mark_byte);
    const bool second = storage.put(mark_byte);
    const bool version_written = storage.put_uint16(version);
    const bool offset_written = storage.put_uint32(offset);
    return first && second && version_written && offset_written ? QVTIFF_Status::kSuccess
                                                                : QVTIFF_Status::kStorageFailed;
}

}  // namespace

QVTIFF_Status QVTIFF_ImageFileHeader::read(QVTIFF_InputStorage& storage) {
    if (!storage.is_opened()) return QVTIFF_Status::kInvalid;
    unsigned char first = 0;
    unsigned char second = 0;
    if (!storage.get(first) || !storage.get(second)) return QVTIFF_Status::kStorageFailed;
    // Two bytes 0x49 give 73 * 256 + 73 = 0x4949, and two bytes 0x4D give 0x4D4D.
    byte_order_ = static_cast<unsigned short>(first * 256 + second);
    if (byte_order_ == kBigEndian) {
        QVTIFF_BigEndianValueInputStorage values(storage);
        return read_version_and_offset(values, version_, first_ifd_offset_);
    }
    QVTIFF_LittleEndianValueInputStorage values(storage);
    const QVTIFF_Status result = read_version_and_offset(values, version_, first_ifd_offset_);
    // With an unknown mark the fields have still been read as little-endian, but the bad mark is
    // reported, even ahead of a storage failure.
    if (byte_order_ != kLittleEndian) return QVTIFF_Status::kBadByteOrder;
    return result;
}

QVTIFF_Status QVTIFF_ImageFileHeader::write(QVTIFF_OutputStorage& storage, ByteOrder order) {
    if (!storage.is_opened()) return QVTIFF_Status::kInvalid;
    byte_order_ = order;
    if (order == kBigEndian) {
        QVTIFF_BigEndianValueOutputStorage values(storage);
        return write_mark_and_fields(values, 0x4D, version_, first_ifd_offset_);
    }
    if (order == kLittleEndian) {
        QVTIFF_LittleEndianValueOutputStorage values(storage);
        return write_mark_and_fields(values, 0x49, version_, first_ifd_offset_);
    }
    // Nothing has been written at this point, though byte_order_ already holds the refused value.
    return QVTIFF_Status::kBadByteOrder;
}

// read() stores whatever mark the file has, so anything but the two known orders is given out as
// 0.
unsigned short QVTIFF_ImageFileHeader::byte_order() const {
    return byte_order_ == kLittleEndian || byte_order_ == kBigEndian ? byte_order_ : 0;
}
