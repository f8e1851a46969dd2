#pragma once

#include "kel/src/core/tiff/public/kel_writetiffcode.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Pulls the strip engines in turn and writes header, directory and strips of one page into
// the page storage; each step writes one strip (an old-style JPEG page in one step).
class KEL_WriteTIFFCodeEngine : public KEL_MultiInputProcessEngine {
public:
    explicit KEL_WriteTIFFCodeEngine(KEL_Manager& manager);
    ~KEL_WriteTIFFCodeEngine() override = default;

    bool execute() override;
    using KEL_MultiInputProcessEngine::initiate;
    virtual bool initiate(const KEL_Vector<const KEL_Header*>& headers,
                          const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst,
                          KEL_WriteTIFFStorage* storage, const KEL_WriteTIFFCodeOption& option);

    bool set_dst_header(const KEL_Vector<const KEL_Header*>& headers);
    bool check_src_condition();
    bool write_header();
    bool write_ifh();
    bool write_ifd();
    bool create_ifd();
    bool is_imaging_jpeg() const;
    bool execute_for_jpeg_old();
    bool write_data_for_jpeg_old(unsigned int n);
    bool write_data_all_for_jpeg_old();
    bool valid_header(bool restore);

private:
    bool write_strip();
    bool write_bytes(const unsigned char* bytes, unsigned long n, const char* text,
                     unsigned int line);
    bool write_carry(unsigned long n, const char* text, unsigned int line);
    bool copy_jpeg_strips();
    bool copy_jpeg_page();
    bool write_jpeg_page();

    unsigned int next_strip = 0;
    KEL_WriteTIFFStorage* page_storage = nullptr;
    KEL_WriteTIFFCodeOption page_option;
    KEL_Vector<unsigned char> jpeg_carry;
    unsigned int jpeg_carry_used = 0;
    KEL_Header saved_header;
};

}  // namespace kel
