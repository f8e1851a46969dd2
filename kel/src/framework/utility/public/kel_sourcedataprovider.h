#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_object.h"

// Byte-at-a-time source of the decoders written against it.
class SourceDataProvider {
public:
    virtual ~SourceDataProvider() = default;
    virtual bool get_byte(unsigned char& byte) = 0;
};

namespace kel {

class KEL_SrcBuffer;

// Hands out the bytes of a reader one by one. Each block is copied out and released before
// its bytes are handed out, so the producer is never held back.
class KEL_SourceDataProvider : public KEL_Object, public SourceDataProvider {
public:
    explicit KEL_SourceDataProvider(KEL_Manager& manager) : KEL_Object(manager) {}
    ~KEL_SourceDataProvider() override = default;

    static KEL_SourceDataProvider* create(KEL_Manager& manager, KEL_SrcBuffer* source);

    bool terminate() override;
    // False once the source has no more blocks (or refused one).
    bool get_byte(unsigned char& byte) override;
    virtual bool initiate(KEL_SrcBuffer* source);

private:
    KEL_SrcBuffer* source_ = nullptr;
    unsigned char* memory_ = nullptr;
    std::uint64_t used_ = 0;
    std::uint64_t bytes_ = 0;
};

}  // namespace kel
