#pragma once

#include "kel/src/core/tiff/public/kel_tiffattributes.h"
#include "kel/src/core/tiff/public/kel_tiffimagefileheader.h"
#include "kel/src/framework/base/public/kel_utility.h"

namespace kel {

class KEL_Encode;
class KEL_EncodeType;

// How a page is written (resolution, byte order, encode operation, TIFF JPEG scheme) and, at
// the same time, the page's tag set, filled by set_attributes() just before its directory.
class KEL_WriteTIFFOption : public KEL_Utility, public KEL_TIFFAttributes {
public:
    using EndianType = KEL_TIFFImageFileHeader::EndianType;

    KEL_WriteTIFFOption(KEL_Manager& manager, unsigned int x_resolution, unsigned int y_resolution,
                        KEL_Encode* encode, EndianType byte_order);
    KEL_WriteTIFFOption(const KEL_WriteTIFFOption& other);
    KEL_WriteTIFFOption& operator=(const KEL_WriteTIFFOption& other);
    ~KEL_WriteTIFFOption() override = default;

    static KEL_WriteTIFFOption* create(KEL_Manager& manager, unsigned int x_resolution,
                                       unsigned int y_resolution, KEL_Encode* encode,
                                       EndianType byte_order);

    bool copy_from(const KEL_TIFFAttributes& attributes);
    virtual bool set_attributes(const KEL_Header& header);
    virtual const KEL_EncodeType* encode_type() const;
    bool attributes_from_header(const KEL_Header& header);
    bool attributes_from_option();
    bool palette2colormap(const KEL_Header::KEL_Palette& palette, unsigned int bits);

    EndianType byte_order;
    KEL_Encode* encode;
    unsigned int jpeg_compression = 7;

private:
    bool jpeg_from_option();
    bool ccitt_from_option();
};

}  // namespace kel
