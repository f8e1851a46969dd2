/*
 * Creates the LZW decoder and the engine that undoes horizontal differences, returning both as
 * base-class pointers so that callers need not include the concrete classes.
 */
#include "kel/src/core/codec/public/kel_codeccreator.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"
#include "kel/src/wrapper/lzw/public/kel_lzwdecoder.h"
#include "kel/src/wrapper/lzw/public/kel_lzwdecoderimpl.h"
#include "kel/src/wrapper/lzw/public/kel_recoverhorizontaldifferenceengine8.h"

namespace kel::KEL_LZWWrapper {

KEL_LZWDecoder* create_lzwdecoder(KEL_Manager& manager, KEL_InputStorage* storage,
                                  unsigned long data_size, KEL_Endian::EndianType endian, bool tiff,
                                  const KEL_Vector<unsigned int>& strip_byte_counts) {
    // The arguments after the manager follow the order of KEL_LZWDecoderImpl::initiate(), which
    // refuses a data_size of 12 or more.
    return KEL_ObjectCreator<KEL_LZWDecoderImpl>::create(manager, storage, data_size, endian, tiff,
                                                         strip_byte_counts);
}

KEL_Engine* create_engine_recoverhorizontaldifference8(KEL_Manager& manager,
                                                       const KEL_Header* header, KEL_SrcBuffer* src,
                                                       KEL_DstBuffer* dst) {
    // The engine's own initiate() decides whether the header fits: samples other than 8-bit
    // unsigned integers are refused.
    return kel_create_codec_engine<KEL_RecoverHorizontalDifferenceEngine8>(manager, header, src,
                                                                           dst);
}

}  // namespace kel::KEL_LZWWrapper
