#pragma once

#include "kel/src/core/tiff/public/kel_tiffimagefileheader.h"
#include "kel/src/framework/container/public/kel_vector.h"

class QVTIFF_ImageFileDirectory;

namespace kel {

class KEL_InputStorage;
class KEL_OutputStorage;
class KEL_QVTIFFAllocator;
template <class T>
class KEL_DataInput;

// One image file directory of a TIFF file, read from or written to a library storage, and
// patched in place once written.
class KEL_TIFFImageFileDirectory : public KEL_Utility {
public:
    using EndianType = KEL_TIFFImageFileHeader::EndianType;

    explicit KEL_TIFFImageFileDirectory(KEL_Manager& manager);
    ~KEL_TIFFImageFileDirectory() override;
    KEL_TIFFImageFileDirectory(const KEL_TIFFImageFileDirectory&) = delete;
    KEL_TIFFImageFileDirectory& operator=(const KEL_TIFFImageFileDirectory&) = delete;

    static KEL_TIFFImageFileDirectory* create(KEL_Manager& manager);

    // Skips skip_count directories along the chain from offset, then reads the one reached.
    bool load(KEL_InputStorage* storage, unsigned int offset, EndianType order,
              unsigned int skip_count);
    // Writes at the storage's current position.
    bool save(KEL_OutputStorage* storage, EndianType order);
    // The next-directory offset of the directory at offset, 0 for the last one and on failure;
    // the storage is left at the next directory. A walk along one storage reuses one reader.
    unsigned int skip(KEL_InputStorage* storage, unsigned int offset, EndianType order);

    unsigned int next_ifd_offset() const;
    unsigned int n_strips() const;
    void init();

    // Patches of a saved directory; the storage position is kept.
    bool put_next_ifd_offset(KEL_OutputStorage& storage, unsigned int offset);
    bool put_strip_offset(KEL_OutputStorage& storage, unsigned int index, unsigned int offset);
    bool put_strip_byte_count(KEL_OutputStorage& storage, unsigned int index, unsigned int count);
    bool put_value(KEL_OutputStorage& storage, int tag, unsigned int value);
    bool put_jpeg_interchange_format(KEL_OutputStorage& storage, unsigned int value) {
        return put_value(storage, 513, value);
    }
    bool put_jpeg_interchange_format_length(KEL_OutputStorage& storage, unsigned int value) {
        return put_value(storage, 514, value);
    }

    bool get_tag(unsigned short tag, unsigned short& type, unsigned int& count, const void*& values,
                 unsigned int& value_position) const;
    // Replace any entry of that tag: LONG, BYTE, or SHORT with all values.
    bool put_tag(unsigned short tag, unsigned int value);
    bool put_tag(unsigned short tag, unsigned char value);
    bool put_tag(unsigned short tag, const KEL_Vector<unsigned short>& values);

    // Both owned objects were had; the conversions below need it.
    bool is_ready() const { return directory_ != nullptr && allocator_ != nullptr; }
    operator QVTIFF_ImageFileDirectory&() { return *directory_; }
    operator const QVTIFF_ImageFileDirectory&() const { return *directory_; }

    EndianType endian() const { return endian_; }

private:
    template <class Patch>
    bool patch(KEL_OutputStorage& storage, const char* text, unsigned int line, Patch&& operation);
    bool report_missing(const char* text, unsigned int line) const;
    KEL_DataInput<KEL_InputStorage>* walk_input(KEL_InputStorage* storage, EndianType order);

    EndianType endian_ = KEL_TIFFImageFileHeader::little_endian;
    QVTIFF_ImageFileDirectory* directory_ = nullptr;
    KEL_QVTIFFAllocator* allocator_ = nullptr;
    // The typed reader of the storage being walked with skip(), kept for the next skip.
    KEL_DataInput<KEL_InputStorage>* walk_input_ = nullptr;
    KEL_InputStorage* walk_storage_ = nullptr;
    EndianType walk_order_ = KEL_TIFFImageFileHeader::little_endian;
};

}  // namespace kel
