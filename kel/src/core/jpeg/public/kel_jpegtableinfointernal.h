#pragma once

#include "kel/src/core/jpeg/public/kel_jpegcallbacks.h"
#include "kel/src/framework/base/public/kel_object.h"

namespace kel {

class KEL_InputStorage;

// The codec context that has read an abbreviated stream holding only tables; image streams
// that use the tables share this object, so the tables outlive the storage they came from.
class KEL_JPEGTableInfoInternal : public KEL_Object,
                                  public KEL_JPEGStorageReadCallbacks<KEL_JPEGTableInfoInternal> {
public:
    explicit KEL_JPEGTableInfoInternal(KEL_Manager& manager) : KEL_Object(manager) {}
    ~KEL_JPEGTableInfoInternal() override = default;

    static KEL_JPEGTableInfoInternal* create(KEL_Manager& manager, KEL_InputStorage* storage);

    bool terminate() override;
    virtual bool initiate(KEL_InputStorage* storage);

    qvjpeg_info* tables() const { return context_; }
    KEL_InputStorage* storage() const { return storage_; }
    // Codec results with the text "KEL_JPEGTableInfoInternal::" + method; -3 is reported as
    // -14 and -11 as -3.
    void regist_error(int result, const char* method) const;

private:
    qvjpeg_info* context_ = nullptr;
    KEL_InputStorage* storage_ = nullptr;
    bool codec_started_ = false;
};

}  // namespace kel
