#pragma once

#include "kel/src/core/codec/public/kel_codeccreator.h"
#include "kel/src/framework/base/public/kel_utility.h"

namespace kel {

class KEL_EncodeType;

// Base of the options of encode operations; holds nothing.
class KEL_EncodeOption : public KEL_Utility {
public:
    explicit KEL_EncodeOption(KEL_Manager& manager) : KEL_Utility(manager) {}
    ~KEL_EncodeOption() override = default;
};

// An operation that turns raw rows into a coded byte stream.
class KEL_Encode : public KEL_CodecCreator {
public:
    explicit KEL_Encode(KEL_Manager& manager) : KEL_CodecCreator(manager) {}
    ~KEL_Encode() override = default;

    // The engine whose output is the coded stream; the upstream itself when it already has
    // this code; null after a recorded status.
    virtual KEL_Engine* engine(KEL_Engine* upstream) = 0;
    virtual const KEL_EncodeOption* option() const { return nullptr; }
    // The code this operation produces.
    virtual const KEL_EncodeType* type() const = 0;

protected:
    // The usual engine(): null upstream refused with name, an upstream in type() returned.
    KEL_Engine* encode_engine(KEL_Engine* upstream, const char* name,
                              KEL_CodecEngineFactory factory);
};

}  // namespace kel
