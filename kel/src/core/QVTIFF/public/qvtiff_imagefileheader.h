#pragma once

#include "kel/src/core/QVTIFF/public/qvtiff_storage.h"

// The 8-byte header: byte-order mark, version and first directory offset.
class QVTIFF_ImageFileHeader : public QVTIFF_Base {
public:
    enum ByteOrder : unsigned short {
        kLittleEndian = 0x4949,  // "II"
        kBigEndian = 0x4D4D,     // "MM"
    };

    QVTIFF_ImageFileHeader() : QVTIFF_Base(nullptr) {}

    QVTIFF_Status read(QVTIFF_InputStorage& storage);
    QVTIFF_Status write(QVTIFF_OutputStorage& storage, ByteOrder order);

    // The stored mark when it is a valid one, else 0.
    unsigned short byte_order() const;
    unsigned short version() const { return version_; }
    unsigned int first_ifd_offset() const { return first_ifd_offset_; }

private:
    unsigned short byte_order_ = 0;
    unsigned short version_ = 42;
    unsigned int first_ifd_offset_ = 8;
};
