#pragma once

#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVCCITTOption.h"
#include "kel/src/core/codec/public/kel_decode.h"
#include "kel/src/core/codec/public/kel_encode.h"

namespace kel {

// The flags of the CCITT coders, field for field as the library's options hold them, so that
// an engine copies them into a library option as they are.
class KEL_CCITTOption {
public:
    KEL_CCITTOption() = default;
    KEL_CCITTOption(const KEL_CCITTOption&) = default;
    KEL_CCITTOption& operator=(const KEL_CCITTOption&) = default;
    virtual ~KEL_CCITTOption() = default;

    bool end_marker = true;
    bool unsupported_mode = false;
    bool byte_aligned = false;
};

class KEL_CCITTMHOption : public KEL_CCITTOption {
public:
    bool eol_codes = true;

    QVMHOption library() const {
        return QVMHOption(end_marker, unsupported_mode, eol_codes, byte_aligned);
    }
};

class KEL_CCITTMROption : public KEL_CCITTOption {
public:
    std::uint32_t k = 4;

    QVMROption library() const { return QVMROption(end_marker, unsupported_mode, byte_aligned, k); }
};

class KEL_CCITTMMROption : public KEL_CCITTOption {
public:
    QVMMROption library() const { return QVMMROption(end_marker, unsupported_mode, byte_aligned); }
};

// An operation's option: the coding flags of Flags under the operation's option base, with
// unsupported_mode cleared whenever it is taken from a caller's option.
template <class Base, class Flags>
class KEL_CCITTOperationOption : public Base, public Flags {
public:
    explicit KEL_CCITTOperationOption(KEL_Manager& manager) : Base(manager) {}
    KEL_CCITTOperationOption(const KEL_CCITTOperationOption& other)
        : Base(other.manager()), Flags(other) {}
    KEL_CCITTOperationOption& operator=(const KEL_CCITTOperationOption& other) {
        Flags::operator=(other);
        return *this;
    }
    ~KEL_CCITTOperationOption() override = default;

    // The flags of other with unsupported_mode false.
    void take(const KEL_CCITTOperationOption& other) {
        Flags::operator=(other);
        this->unsupported_mode = false;
    }
};

using KEL_DecodeMHOption = KEL_CCITTOperationOption<KEL_DecodeOption, KEL_CCITTMHOption>;
using KEL_DecodeMROption = KEL_CCITTOperationOption<KEL_DecodeOption, KEL_CCITTMROption>;
using KEL_DecodeMMROption = KEL_CCITTOperationOption<KEL_DecodeOption, KEL_CCITTMMROption>;
using KEL_EncodeMHOption = KEL_CCITTOperationOption<KEL_EncodeOption, KEL_CCITTMHOption>;
using KEL_EncodeMMROption = KEL_CCITTOperationOption<KEL_EncodeOption, KEL_CCITTMMROption>;

}  // namespace kel
