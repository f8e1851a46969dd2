#pragma once

#include "kel/src/core/tiff/public/kel_tiffinfo.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;
class KEL_InputStorage;
class KEL_JPEGTableInfo;

// One page of a TIFF file as a pull chain of decoded rows (run-length lines for CCITT pages
// when asked). The chain reads the caller's storage lazily, strip by strip: the storage must
// stay open while it is pulled.
class KEL_ReadTIFF : public KEL_EngineCreator {
public:
    explicit KEL_ReadTIFF(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ReadTIFF() override = default;
    static KEL_ReadTIFF* create(KEL_Manager& manager) {
        return kel_construct<KEL_ReadTIFF>(manager);
    }

    // Extra samples are dropped.
    virtual KEL_Engine* engine(KEL_InputStorage* storage, unsigned int page, bool to_run_length);
    virtual KEL_Engine* engine(KEL_InputStorage* storage, const KEL_TIFFInfo& info,
                               bool to_run_length);
    // extra receives one engine per extra sample; it is emptied when there are none.
    virtual KEL_Engine* engine(KEL_InputStorage* storage, unsigned int page,
                               KEL_Vector<KEL_Engine*>& extra, bool to_run_length);
    virtual KEL_Engine* engine(KEL_InputStorage* storage, const KEL_TIFFInfo& info,
                               KEL_Vector<KEL_Engine*>& extra, bool to_run_length);
    virtual bool readable_compression(const KEL_TIFFInfo& info) const;
    // Strips of an encode type the reader does not decode itself; unchanged here.
    virtual KEL_Engine* decode_engine(KEL_Engine* engine, const KEL_TIFFInfo& info);

private:
    // How the strips of a page are reached.
    enum class Access { combined_engine, combined_storage, strip_storages, strip_engines };

    KEL_Engine* chain(KEL_InputStorage* storage, const KEL_TIFFInfo& info,
                      KEL_Vector<KEL_Engine*>* extra, bool to_run_length);
    bool check(KEL_InputStorage* storage, const KEL_TIFFInfo& info);
    bool check_src_condition(const KEL_TIFFInfo& info) const;
    static Access access(const KEL_TIFFInfo& info);

    // The decoded strip elements, in order, 4-bit widened, upsampled and transformed.
    bool elements(KEL_InputStorage* storage, const KEL_TIFFInfo& info, bool to_run_length,
                  KEL_Vector<KEL_Engine*>& decoded);
    bool strip_storage_elements(KEL_InputStorage* storage, const KEL_TIFFInfo& info,
                                KEL_Vector<KEL_Engine*>& decoded);
    bool strip_engine_elements(KEL_InputStorage* storage, const KEL_TIFFInfo& info,
                               bool to_run_length, KEL_Vector<KEL_Engine*>& decoded);
    // An uncompressed planar page whose strips hold exactly their rows: one stream per plane.
    static bool plane_streams_readable(KEL_InputStorage* storage, const KEL_TIFFInfo& info);
    bool plane_stream_elements(KEL_InputStorage* storage, const KEL_TIFFInfo& info,
                               KEL_Vector<KEL_Engine*>& decoded);
    KEL_InputStorage* combined_storage(KEL_InputStorage* storage, const KEL_TIFFInfo& info);
    // A strip of storage, read through shared when it does not lie in memory.
    KEL_InputStorage* strip_storage(KEL_InputStorage* storage, KEL_InputStorage* shared,
                                    const KEL_TIFFInfo& info, long long position, long size);
    KEL_Engine* finish_element(KEL_Engine* element, const KEL_TIFFInfo& info,
                               unsigned int index);
    KEL_Engine* upsample(KEL_Engine* element, const KEL_TIFFInfo& info, unsigned int index);

    // The page's JPEGTables, read once for all its strips; false when they do not load.
    bool load_jpeg_tables(const KEL_TIFFInfo& info, KEL_JPEGTableInfo& tables);
    // tables: the page's JPEGTables (null without them).
    KEL_Engine* decode_strip(KEL_InputStorage* strip, const KEL_TIFFInfo& info,
                             const KEL_Header& header, const KEL_JPEGTableInfo* tables);
    KEL_Engine* decode_jpeg(KEL_InputStorage* strip, const KEL_TIFFInfo& info,
                            const KEL_Header& header, const KEL_JPEGTableInfo* tables);
    KEL_Engine* decode_lzw(KEL_InputStorage* strip, const KEL_TIFFInfo& info,
                           const KEL_Header& header, bool whole_page, const char* name);
    KEL_Engine* decode_strip(KEL_Engine* strip, const KEL_TIFFInfo& info, bool to_run_length);
    KEL_Engine* decode_strip_combine(KEL_Engine* page, const KEL_TIFFInfo& info,
                                     bool to_run_length);
    KEL_Engine* decode_strip_combine(KEL_InputStorage* page, const KEL_TIFFInfo& info);
    KEL_Engine* decode_ccitt(KEL_Engine* strip, const KEL_TIFFInfo& info, bool to_run_length,
                             bool whole_page);

    // per_plane: the elements of one plane of a planar page.
    KEL_Engine* compose(KEL_Vector<KEL_Engine*>& decoded, const KEL_TIFFInfo& info,
                        unsigned int per_plane, KEL_Vector<KEL_Engine*>* extra);
    KEL_Engine* compose_chunky(KEL_Vector<KEL_Engine*>& decoded, const KEL_TIFFInfo& info,
                               KEL_Vector<KEL_Engine*>* extra);
    KEL_Engine* compose_planar(KEL_Vector<KEL_Engine*>& decoded, const KEL_TIFFInfo& info,
                               unsigned int per_plane, KEL_Vector<KEL_Engine*>* extra);
    KEL_Engine* join(const KEL_Vector<KEL_Engine*>& parts);
    KEL_Engine* split_extra(KEL_Engine* image, const KEL_TIFFInfo& info,
                            KEL_Vector<KEL_Engine*>& extra);
};

}  // namespace kel
