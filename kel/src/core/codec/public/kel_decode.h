#pragma once

#include "kel/src/core/codec/public/kel_codeccreator.h"
#include "kel/src/framework/base/public/kel_utility.h"

namespace kel {

class KEL_EncodeType;

// Base of the options of decode operations; holds nothing.
class KEL_DecodeOption : public KEL_Utility {
public:
    explicit KEL_DecodeOption(KEL_Manager& manager) : KEL_Utility(manager) {}
    ~KEL_DecodeOption() override = default;
};

// An operation that turns a coded upstream into raw rows (or run-length lines).
class KEL_Decode : public KEL_CodecCreator {
public:
    explicit KEL_Decode(KEL_Manager& manager) : KEL_CodecCreator(manager) {}
    ~KEL_Decode() override = default;

    // The engine whose output is the decoded stream; the upstream itself when it is raw
    // already; null after a recorded status.
    virtual KEL_Engine* engine(KEL_Engine* upstream) = 0;
    virtual const KEL_DecodeOption* option() const { return nullptr; }
    // The code this operation decodes.
    virtual const KEL_EncodeType* type() const = 0;

protected:
    // The usual engine(): null upstream refused with name, raw upstream returned as it is.
    KEL_Engine* decode_engine(KEL_Engine* upstream, const char* name,
                              KEL_CodecEngineFactory factory);
};

}  // namespace kel
