#pragma once

#include <cstdint>

#include "kel/src/core/ccitt/public/kel_encodemh.h"
#include "kel/src/core/ccitt/public/kel_encodemmr.h"
#include "kel/src/core/codec/public/kel_encode.h"

namespace kel {

class KEL_MRCCommand;

// Placement of one PDF page, handed unchanged to the storage's page record.
class KEL_PDFAttributes {
public:
    KEL_PDFAttributes() = default;
    KEL_PDFAttributes(unsigned x_resolution, unsigned y_resolution, unsigned rotate_angle,
                      int page_xdim, int page_ydim, int x_offset, int y_offset)
        : x_resolution_(x_resolution),
          y_resolution_(y_resolution),
          rotate_angle_(rotate_angle),
          page_xdim_(page_xdim),
          page_ydim_(page_ydim),
          x_offset_(x_offset),
          y_offset_(y_offset) {}
    KEL_PDFAttributes(const KEL_PDFAttributes&) = default;
    KEL_PDFAttributes& operator=(const KEL_PDFAttributes&) = default;
    virtual ~KEL_PDFAttributes() = default;

    std::uint32_t x_resolution() const { return x_resolution_; }
    void x_resolution(std::uint32_t v) { x_resolution_ = v; }
    std::uint32_t y_resolution() const { return y_resolution_; }
    void y_resolution(std::uint32_t v) { y_resolution_ = v; }
    void resolution(std::uint32_t v) { x_resolution_ = y_resolution_ = v; }
    std::uint32_t rotate_angle() const { return rotate_angle_; }
    void rotate_angle(std::uint32_t v) { rotate_angle_ = v; }
    std::int32_t page_xdim() const { return page_xdim_; }
    void page_xdim(std::int32_t v) { page_xdim_ = v; }
    std::int32_t page_ydim() const { return page_ydim_; }
    void page_ydim(std::int32_t v) { page_ydim_ = v; }
    std::int32_t x_offset() const { return x_offset_; }
    void x_offset(std::int32_t v) { x_offset_ = v; }
    std::int32_t y_offset() const { return y_offset_; }
    void y_offset(std::int32_t v) { y_offset_ = v; }

private:
    std::uint32_t x_resolution_ = 300;
    std::uint32_t y_resolution_ = 300;
    std::uint32_t rotate_angle_ = 0;
    std::int32_t page_xdim_ = 0;
    std::int32_t page_ydim_ = 0;
    std::int32_t x_offset_ = 0;
    std::int32_t y_offset_ = 0;
};

// Page options of the PDF write operation: the attributes and the page encoder (not owned;
// null lets the operation choose one for the source).
class KEL_WritePDFOption : public KEL_PDFAttributes {
public:
    // MH as a PDF CCITT filter reads it: RTC at the end, an EOL before each row, no alignment.
    class EncodeMH : public KEL_EncodeMH {
    public:
        explicit EncodeMH(KEL_Manager& manager);
        ~EncodeMH() override = default;
        static EncodeMH* create(KEL_Manager& manager) { return kel_construct<EncodeMH>(manager); }
    };

    // MMR with the EOFB at the end and no alignment.
    class EncodeMMR : public KEL_EncodeMMR {
    public:
        explicit EncodeMMR(KEL_Manager& manager);
        ~EncodeMMR() override = default;
        static EncodeMMR* create(KEL_Manager& manager) { return kel_construct<EncodeMMR>(manager); }
    };

    // A layered page: the command splits it into layers, which go out as one AMF stream.
    class EncodeAMF : public KEL_Encode {
    public:
        EncodeAMF(KEL_Manager& manager, KEL_MRCCommand* command, unsigned x_resolution,
                  unsigned y_resolution);
        ~EncodeAMF() override = default;
        static EncodeAMF* create(KEL_Manager& manager, KEL_MRCCommand& command,
                                 unsigned x_resolution, unsigned y_resolution) {
            return kel_construct<EncodeAMF>(manager, &command, x_resolution, y_resolution);
        }

        KEL_Engine* engine(KEL_Engine* upstream) override;
        const KEL_EncodeType* type() const override;

    private:
        KEL_MRCCommand* command_;  // not owned; null leaves the choice unusable
        unsigned x_resolution_;
        unsigned y_resolution_;
    };

    KEL_WritePDFOption() = default;
    KEL_WritePDFOption(const KEL_WritePDFOption&) = default;
    KEL_WritePDFOption& operator=(const KEL_WritePDFOption&) = default;
    ~KEL_WritePDFOption() override = default;

    KEL_Encode* encode() const { return encode_; }
    void encode(KEL_Encode* e) { encode_ = e; }

private:
    KEL_Encode* encode_ = nullptr;
};

}  // namespace kel
