#pragma once

#include <cstdint>

#include "kel/src/core/jpeg/public/kel_jpegcallbacks.h"
#include "kel/src/framework/base/public/kel_object.h"
#include "kel/src/framework/io/public/kel_sharedpointer.h"

namespace kel {

class KEL_ColorType;
class KEL_InputStorage;

// The codec decoder context that read a stream's header, with its storage callbacks. The
// information object and the decode engine share it; whichever goes last ends it.
class KEL_JPEGInfoInternal : public KEL_Object,
                             public KEL_JPEGStorageReadCallbacks<KEL_JPEGInfoInternal> {
public:
    explicit KEL_JPEGInfoInternal(KEL_Manager& manager) : KEL_Object(manager) {}
    ~KEL_JPEGInfoInternal() override = default;

    // tables: a shared KEL_JPEGTableInfoInternal, or empty.
    static KEL_JPEGInfoInternal* create(KEL_Manager& manager, KEL_InputStorage* storage,
                                        const KEL_ColorType* color,
                                        const KEL_SharedPointer<KEL_Object>& tables,
                                        unsigned long bitreset);

    bool terminate() override;
    virtual bool initiate(KEL_InputStorage* storage, const KEL_ColorType* color,
                          const KEL_SharedPointer<KEL_Object>& tables, unsigned long bitreset);

    std::uint16_t width() const;
    std::uint16_t height() const;
    std::uint16_t channels() const;
    std::uint16_t bits() const;
    std::uint16_t bits_stored() const;
    std::uint16_t x_resolution() const;
    std::uint16_t y_resolution() const;
    std::uint32_t color_type() const;
    std::uint32_t subsampling() const;
    std::uint32_t resolution_unit() const;
    bool is_progressive() const;
    bool is_non_interleaved() const;
    bool is_lossless() const;
    std::uint64_t get_n_app_markers() const;
    const qvjpeg_app_marker* get_app_marker(std::uint64_t index) const;

    bool is_jfif_format() const;
    bool is_exif_format() const;
    bool is_g3fax_format() const;
    bool is_adobe_format() const;

    int decode_start();
    int decode_process(unsigned char* row);
    qvjpeg_info* context() const { return context_; }
    KEL_InputStorage* storage() const { return storage_; }

    // Codec results with the text "KEL_JPEGInfoInternal::" + method; a stream that ends early
    // (-11) reads as invalid data (-3).
    void regist_error(int result, const char* method) const;

private:
    bool get_jpeginfo(KEL_InputStorage* storage, const KEL_ColorType* color,
                      unsigned long bitreset);
    // The first APP segment of marker whose data begins with the length bytes of mark and is
    // at least minimum bytes long.
    bool has_mark(std::uint32_t marker, const char* mark, std::uint64_t length,
                  std::uint16_t minimum) const;

    qvjpeg_info* context_ = nullptr;
    KEL_InputStorage* storage_ = nullptr;
    KEL_SharedPointer<KEL_Object> tables_;
    bool codec_started_ = false;
};

}  // namespace kel
