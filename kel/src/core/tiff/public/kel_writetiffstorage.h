#pragma once

#include "kel/src/core/tiff/public/kel_tiffimagefileheader.h"
#include "kel/src/framework/io/public/kel_writemultipagestorage.h"

namespace kel {

class KEL_TIFFImageFileDirectory;

// The output storage of one TIFF file of one or more pages: header, one directory per page,
// the strip offsets and byte counts patched once written, the pages chained in call order.
// Positions in the file are 32-bit: a page that would reach past 4 GiB fails.
class KEL_WriteTIFFStorage : public KEL_WriteMultiPageStorage {
public:
    using EndianType = KEL_TIFFImageFileHeader::EndianType;

    explicit KEL_WriteTIFFStorage(KEL_Manager& manager);
    ~KEL_WriteTIFFStorage() override;
    KEL_WriteTIFFStorage(const KEL_WriteTIFFStorage&) = delete;
    KEL_WriteTIFFStorage& operator=(const KEL_WriteTIFFStorage&) = delete;

    static KEL_WriteTIFFStorage* create(KEL_Manager& manager, const char* path);
    static KEL_WriteTIFFStorage* create(KEL_Manager& manager, unsigned char* data, long size);
    static KEL_WriteTIFFStorage* create(KEL_Manager& manager, KEL_OutputStorage* storage);
    static KEL_WriteTIFFStorage* create(KEL_Manager& manager, KEL_OutputStorage* storage, bool own);

    bool start_page() override;
    bool end_page() override;
    virtual bool write_ifd();
    bool start_strip();
    bool end_strip();
    bool write_ifh(EndianType order);

    KEL_TIFFImageFileDirectory* directory() const { return page_directory; }
    EndianType file_byte_order() const { return file_byte_order_; }
    bool header_written() const { return header_written_; }
    // The order a page's samples take: the file's once its header is written.
    EndianType byte_order_for(EndianType page_order) const {
        return header_written_ ? file_byte_order_ : page_order;
    }

    // The current position as a file offset; 0x81000000 under text past 4 GiB - 1.
    bool file_position(unsigned int& offset, const char* text, unsigned int line) const;

private:
    bool usable(const char* text, unsigned int line, unsigned int code) const;
    bool close_strip(const char* text, unsigned int line);

    KEL_TIFFImageFileDirectory* page_directory = nullptr;
    bool strip_open = false;
    unsigned int strip_index = 0;
    unsigned int strip_start = 0;
    EndianType file_byte_order_ = KEL_TIFFImageFileHeader::little_endian;
    bool header_written_ = false;
};

}  // namespace kel
