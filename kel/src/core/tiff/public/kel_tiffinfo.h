#pragma once

#include "kel/src/core/tiff/public/kel_tiffattributes.h"
#include "kel/src/core/tiff/public/kel_tiffimagefileheader.h"
#include "kel/src/core/tiff/public/kel_tiffoffsetset.h"
#include "kel/src/framework/engine/public/kel_formatinfo.h"

namespace kel {

class KEL_TIFFImageFileDirectory;

// One page of a TIFF file: its image descriptor and its tag set at once, found along the
// directory chain, completed and checked against what the reader can read.
class KEL_TIFFInfo : public KEL_FormatInfo, public KEL_TIFFAttributes {
public:
    using EndianType = KEL_TIFFImageFileHeader::EndianType;

    // Reads the directory of the page being loaded.
    class IFDLoader {
    public:
        explicit IFDLoader(KEL_InputStorage* storage) : storage_(storage) {}
        virtual ~IFDLoader() = default;
        virtual bool load() = 0;
        KEL_InputStorage* storage() const { return storage_; }

    private:
        KEL_InputStorage* storage_;
    };

    explicit KEL_TIFFInfo(KEL_Manager& manager);
    ~KEL_TIFFInfo() override;
    static KEL_TIFFInfo* create(KEL_Manager& manager);

    using KEL_FormatInfo::load;
    using KEL_FormatInfo::manager;

    const char* string() const override { return "tiff"; }
    // Page 0.
    bool load_info(KEL_InputStorage* storage) override;
    // Page number page (0 first) of the file whose header is at the current position.
    virtual bool load(KEL_InputStorage* storage, unsigned int page);
    virtual bool load(KEL_InputStorage* storage, unsigned int ifd_offset, EndianType order);
    virtual bool validate();

    bool load_internal(IFDLoader& loader);
    bool set_attributes(KEL_TIFFImageFileDirectory& ifd) { return attributes_from_ifd(ifd); }
    bool set_default();
    bool validate_must_tags() const;
    bool validate_colormap() const;
    bool validate_samples_per_pixel();
    bool validate_planar_configuration() const;
    bool validate_strip();
    bool validate_subsampling();
    bool validate_compression() const;

    KEL_ResolutionInfo::Unit res_unit_to_kel_unit() const;
    // Pages from the loaded one to the end of the chain; 0 before a load.
    unsigned int total_pages();
    bool is_tiled() const { return tile_width != 0; }

    bool equal_to(const KEL_TIFFInfo& other) const;
    bool operator==(const KEL_TIFFInfo& other) const { return equal_to(other); }
    bool operator!=(const KEL_TIFFInfo& other) const { return !equal_to(other); }

    void reset_ifd_offset_validator();
    // False for an offset already visited in this walk.
    bool validate_ifd_offset(unsigned int offset);

    unsigned int next_ifd_offset() const { return next_ifd_offset_; }
    EndianType endian() const { return endian_; }

private:
    void record(unsigned int code, const char* text, unsigned int line) const;
    bool default_subsampling();
    void warn_lacking_data();

    KEL_InputStorage* storage_ = nullptr;
    unsigned int page_count_ = 0;
    unsigned int next_ifd_offset_ = 0;
    EndianType endian_ = KEL_TIFFImageFileHeader::little_endian;
    KEL_Vector<unsigned int> ifd_offset_validator_;
    // Beside the vector, so that a long chain is checked without a scan per directory.
    KEL_TIFFOffsetSet visited_offsets_;
    KEL_TIFFImageFileDirectory* directory_ = nullptr;
};

// Where each strip of a page lies and what it holds.
class KEL_TIFFStripUtility {
public:
    // The descriptor of one strip of plane plane (0 for chunky data).
    static bool set_strip_header(KEL_Header& header, const KEL_TIFFInfo& info,
                                 unsigned short plane);
    // The file position and byte count to read for one strip; never a negative count.
    static void set_strip_pos_and_size(long long& position, long& size, const KEL_TIFFInfo& info,
                                       unsigned int strip_offset, unsigned int strip_byte_count,
                                       KEL_InputStorage* storage);
};

}  // namespace kel
