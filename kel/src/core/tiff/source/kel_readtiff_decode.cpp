// The strip decoders of the page reader.

#include "kel/src/core/flate/public/kel_decodeflate.h"
#include "kel/src/core/jpeg/public/kel_decodejpegengine.h"
#include "kel/src/core/jpeg/public/kel_decodejpegoption.h"
#include "kel/src/core/jpeg/public/kel_jpeginfo.h"
#include "kel/src/core/jpeg/public/kel_jpegtableinfo.h"
#include "kel/src/core/lzw/public/kel_decodelzwengine.h"
#include "kel/src/core/lzw/public/kel_recoverhorizontaldifference8.h"
#include "kel/src/core/packbits/public/kel_decodepackbits.h"
#include "kel/src/core/tiff/public/kel_decodemhfortiff.h"
#include "kel/src/core/tiff/public/kel_decodemhtoqvrlefortiff.h"
#include "kel/src/core/tiff/public/kel_decodemmrfortiff.h"
#include "kel/src/core/tiff/public/kel_decodemmrtoqvrlefortiff.h"
#include "kel/src/core/tiff/public/kel_decodemrfortiff.h"
#include "kel/src/core/tiff/public/kel_decodemrtoqvrlefortiff.h"
#include "kel/src/core/tiff/public/kel_readtiff.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/engine/public/kel_rewriteheader.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

using A = KEL_TIFFAttributes;

// The CCITT decoder of one coding, raw or run-length by the operation type.
template <class Operation, class Option>
KEL_Engine* ccitt_engine(KEL_Manager& manager, KEL_Engine* strip, const Option& option,
                         const KEL_Vector<unsigned int>& counts, unsigned int rows) {
    // The operation object ends with this call; what lasts is the engine it returns.
    Operation decode(manager, option);
    return decode.engine(strip, counts, rows);
}

}  // namespace

KEL_Engine* KEL_ReadTIFF::decode_ccitt(KEL_Engine* strip, const KEL_TIFFInfo& info,
                                       bool to_run_length, bool whole_page) {
    // A whole page comes as one stream, so the decoder needs the strips' byte counts and rows to
    // know where a strip ends; a lone strip gets an empty list and zero. counts is a reference, so
    // none has to stay alive beside it.
    const KEL_Vector<unsigned int> none(manager());
    const KEL_Vector<unsigned int>& counts = whole_page ? info.strip_byte_counts : none;
    const unsigned int rows = whole_page ? info.rows_per_strip : 0;
    const KEL_EncodeType* type = info.encode_type();
    // Bit 2 of the T.4 options says that fill bits were added to make end-of-line codes finish on
    // a byte boundary.
    const bool aligned = (info.t4_options & 4u) != 0;
    if (type == KEL_EncodeType::mh()) {
        // MH stands for two TIFF codings. Under T.4 the rows carry end-of-line codes and are
        // aligned if the options say so; under plain Huffman coding there are no such codes, and
        // each row starts on a new byte instead.
        KEL_DecodeMHOption option(manager());
        const bool t4 = info.compression == A::compression_ccitt_t4;
        option.end_marker = t4;
        option.unsupported_mode = false;
        option.byte_aligned = t4 ? aligned : true;
        option.eol_codes = t4;
        return to_run_length ? ccitt_engine<KEL_DecodeMHToQVRLEForTIFF>(manager(), strip, option,
                                                                        counts, rows)
                             : ccitt_engine<KEL_DecodeMHForTIFF>(manager(), strip, option,
                                                                 counts, rows);
    }
    if (type == KEL_EncodeType::mr()) {
        KEL_DecodeMROption option(manager());
        option.end_marker = true;
        option.unsupported_mode = false;
        option.byte_aligned = aligned;
        option.k = 4;
        return to_run_length ? ccitt_engine<KEL_DecodeMRToQVRLEForTIFF>(manager(), strip, option,
                                                                        counts, rows)
                             : ccitt_engine<KEL_DecodeMRForTIFF>(manager(), strip, option,
                                                                 counts, rows);
    }
    // decode_strip and decode_strip_combine let just the three CCITT types in, so what is left
    // here is MMR, whose rows follow one another with no alignment between them.
    KEL_DecodeMMROption option(manager());
    option.end_marker = true;
    option.unsupported_mode = false;
    option.byte_aligned = false;
    return to_run_length ? ccitt_engine<KEL_DecodeMMRToQVRLEForTIFF>(manager(), strip, option,
                                                                     counts, rows)
                         : ccitt_engine<KEL_DecodeMMRForTIFF>(manager(), strip, option, counts,
                                                              rows);
}

KEL_Engine* KEL_ReadTIFF::decode_strip(KEL_Engine* strip, const KEL_TIFFInfo& info,
                                       bool to_run_length) {
    if (strip == nullptr) {
        return nullptr;
    }
    const KEL_EncodeType* type = info.encode_type();
    if (type == KEL_EncodeType::raw()) {
        return strip;
    }
    if (type == KEL_EncodeType::pack_bits()) {
        KEL_DecodePackBits decode(manager());
        return decode.engine(strip);
    }
    if (type == KEL_EncodeType::mh() || type == KEL_EncodeType::mr() ||
        type == KEL_EncodeType::mmr()) {
        // The engine holds one strip here, so no strip counts are passed on.
        return decode_ccitt(strip, info, to_run_length, false);
    }
    if (type == KEL_EncodeType::flate()) {
        KEL_DecodeFlate decode(manager());
        return decode.engine(strip);
    }
    // LZW and JPEG are decoded by the overload that takes a storage, which access() picks for
    // them.
    return decode_engine(strip, info);
}

KEL_Engine* KEL_ReadTIFF::decode_strip_combine(KEL_Engine* page, const KEL_TIFFInfo& info,
                                               bool to_run_length) {
    if (page == nullptr) {
        return nullptr;
    }
    const KEL_EncodeType* type = info.encode_type();
    if (type == KEL_EncodeType::mh() || type == KEL_EncodeType::mr() ||
        type == KEL_EncodeType::mmr()) {
        return decode_ccitt(page, info, to_run_length, true);
    }
    if (type == KEL_EncodeType::raw() || type == KEL_EncodeType::pack_bits()) {
        // These two are given no strip counts, so a whole page is treated just as one strip would
        // be.
        return decode_strip(page, info, to_run_length);
    }
    return page;
}

KEL_Engine* KEL_ReadTIFF::decode_strip_combine(KEL_InputStorage* page, const KEL_TIFFInfo& info) {
    // info goes in twice, once for its tags and once as the header of the rows, since the page is
    // decoded in one piece.
    return decode_lzw(page, info, info, true, "KEL_ReadTIFF::decode_strip_combine()");
}

KEL_Engine* KEL_ReadTIFF::decode_strip(KEL_InputStorage* strip, const KEL_TIFFInfo& info,
                                       const KEL_Header& header,
                                       const KEL_JPEGTableInfo* tables) {
    if (info.encode_type() == KEL_EncodeType::jpeg()) {
        return decode_jpeg(strip, info, header, tables);
    }
    // Whatever is not JPEG is taken for LZW, which matches access(): strip_storages is returned
    // for those two codings alone.
    return decode_lzw(strip, info, header, false, "KEL_ReadTIFF::decode_strip()");
}

KEL_Engine* KEL_ReadTIFF::decode_lzw(KEL_InputStorage* strip, const KEL_TIFFInfo& info,
                                     const KEL_Header& header, bool whole_page,
                                     const char* name) {
    const unsigned short bits = info.bits_per_sample[0];
    // Narrower than bits_readable: depths of 4 and 16 pass the page check and are refused here, as
    // is a 1-bit page of more than one channel. The first entry exists because check() refuses an
    // empty list.
    if (!((info.channels == 1 && bits == 1) || bits == 8)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return nullptr;
    }
    const bool recover = info.predictor == 2;
    const KEL_DecodeLZWOption option(manager(), 8, true, KEL_Endian::big, recover,
                                     whole_page ? info.rows_per_strip : 0,
                                     whole_page ? &info.strip_byte_counts : nullptr);
    if (!option.is_valid()) {
        manager().status(KEL_ERROR_INVALID_ATTRIBUTE, name, __FILE__, __LINE__);
        return nullptr;
    }
    // The decoder puts out plain rows, so its header is a copy of the given one with the coding
    // set to raw.
    KEL_Header raw(manager());
    if (!raw.copy_from(header) || !raw.encode_type(KEL_EncodeType::raw())) {
        return nullptr;
    }
    KEL_DstBuffer* dst = manager().dst_buffer();
    KEL_Engine* decoder = dst == nullptr ? nullptr : build<KEL_DecodeLZWEngine>([&](auto& e) {
        return e.initiate(strip, &raw, dst, option);
    });
    decoder = add_engine(decoder, nullptr, dst);
    // With predictor 2 the decoder's rows still hold differences between neighbouring samples, and
    // a second engine adds them up: 10, 2, 3 in one channel becomes 10, 12, 15. Without it the
    // decoded rows are final.
    if (decoder == nullptr || !option.recover_diff()) {
        return decoder;
    }
    KEL_RecoverHorizontalDifference8 recovery(manager());
    return recovery.engine(decoder);
}

bool KEL_ReadTIFF::load_jpeg_tables(const KEL_TIFFInfo& info, KEL_JPEGTableInfo& tables) {
    // The storage is there just for the parsing. It is destroyed whether or not the load succeeds,
    // so this early end must come after load has returned.
    KEL_ByteArrayInputStorage* bytes = KEL_ByteArrayInputStorage::create(
        manager(), info.jpeg_tables.data(), static_cast<long long>(info.jpeg_tables.size()));
    const bool loaded = bytes != nullptr && tables.load(bytes);
    kel_destroy(bytes);
    return loaded;
}

KEL_Engine* KEL_ReadTIFF::decode_jpeg(KEL_InputStorage* strip, const KEL_TIFFInfo& info,
                                      const KEL_Header& header,
                                      const KEL_JPEGTableInfo* tables) {
    unsigned long bitreset = 0;
    const std::uint32_t interchange_end =
        info.jpeg_interchange_format + info.jpeg_interchange_format_length;
    // Applies to old-style JPEG whose interchange data ends before the first strip. With that data
    // at 8 and 600 bytes long, the end is 608; a first strip at 700 makes bitreset the rows of a
    // strip, while one at 608 leaves it 0.
    if (info.compression == A::compression_ojpeg && !info.strip_offsets.empty() &&
        interchange_end < info.strip_offsets[0]) {
        bitreset = info.rows_per_strip;
    }
    const KEL_DecodeJPEGOption option(manager(), tables, bitreset,
                                      KEL_DecodeJPEGOption::full);
    KEL_JPEGInfo jpeg(manager());
    // The stream is parsed with the same tables and bitreset that the option carries, so that
    // header and decoder agree on them.
    if (!jpeg.load(strip, info.photometric_to_colortype(), option.table_info(),
                   option.bitreset())) {
        return nullptr;
    }
    KEL_DstBuffer* dst = manager().dst_buffer();
    KEL_Engine* decoder = dst == nullptr ? nullptr : build<KEL_DecodeJPEGEngine>([&](auto& e) {
        return e.initiate(strip, jpeg, dst, option.scale_ratio(), false);
    });
    decoder = add_engine(decoder, nullptr, dst);
    // For the newer JPEG coding the colour type is taken from the TIFF header and the rest from
    // the decoder's own. Old-style JPEG keeps the decoder's header as it is.
    if (decoder == nullptr || info.compression != A::compression_jpeg) {
        return decoder;
    }
    KEL_Header relabelled(manager());
    if (!relabelled.copy_from(*decoder->header()) ||
        !relabelled.color_type(header.color_type())) {
        return nullptr;
    }
    KEL_RewriteHeader rewrite(manager());
    return rewrite.engine(decoder, relabelled);
}

}  // namespace kel
