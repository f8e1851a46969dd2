#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_object.h"
#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/io/public/kel_endian.h"

namespace kel {

class KEL_DstBuffer;
class KEL_Engine;
class KEL_Header;
class KEL_InputStorage;
class KEL_SrcBuffer;

// An LZW decoder over a storage: TIFF strips or GIF sub-blocks into rows of bytes.
class KEL_LZWDecoder : public KEL_Object {
public:
    explicit KEL_LZWDecoder(KEL_Manager& manager) : KEL_Object(manager) {}
    ~KEL_LZWDecoder() override = default;

    // Fills length bytes of row. False on a corrupt code (length kept) or at the end of the
    // input (length set to 0); with strips both are a warning and the row stands as filled.
    virtual bool process(unsigned char* row, unsigned long& length) = 0;
    // Passes what is left of the current strip and starts the next with a cleared table.
    virtual bool next_strip() = 0;
    virtual bool initiate(KEL_InputStorage* storage, unsigned long data_size,
                          KEL_Endian::EndianType endian, bool tiff,
                          const KEL_Vector<unsigned int>& strip_byte_counts) = 0;
};

namespace KEL_LZWWrapper {

// Initiated and marked created, or null.
KEL_LZWDecoder* create_lzwdecoder(KEL_Manager& manager, KEL_InputStorage* storage,
                                  unsigned long data_size, KEL_Endian::EndianType endian, bool tiff,
                                  const KEL_Vector<unsigned int>& strip_byte_counts);
KEL_Engine* create_engine_recoverhorizontaldifference8(KEL_Manager& manager,
                                                       const KEL_Header* header, KEL_SrcBuffer* src,
                                                       KEL_DstBuffer* dst);

}  // namespace KEL_LZWWrapper

// (1 << n) - 1 for n = 0..16.
extern const std::uint16_t bit_mask[17];

}  // namespace kel
