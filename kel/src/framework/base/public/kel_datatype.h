#pragma once

namespace kel {

// How one sample is stored. One immutable object per type, reached through the *_id
// pointers: compare by pointer.
class KEL_DataType {
public:
    virtual ~KEL_DataType() = default;
    // Whether a sample of that many bits can have this type.
    virtual bool bits_is_valid(unsigned short bits) const = 0;
    virtual const char* name() const = 0;
    virtual unsigned int index() const = 0;

    // The descriptor whose index() is the argument; unknown_id when none is.
    static const KEL_DataType* index(unsigned int value);

    static const KEL_DataType* const u_integer_id;
    static const KEL_DataType* const s_integer_id;
    static const KEL_DataType* const floating_id;
    static const KEL_DataType* const unknown_id;

protected:
    constexpr KEL_DataType() = default;
};

class KEL_DataType_u_integer final : public KEL_DataType {
public:
    bool bits_is_valid(unsigned short bits) const override {
        return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 32;
    }
    const char* name() const override { return "u_integer"; }
    unsigned int index() const override { return 0; }
    static const KEL_DataType_u_integer instance_;
};

class KEL_DataType_s_integer final : public KEL_DataType {
public:
    bool bits_is_valid(unsigned short bits) const override {
        return bits == 8 || bits == 16 || bits == 32;
    }
    const char* name() const override { return "s_integer"; }
    unsigned int index() const override { return 1; }
    static const KEL_DataType_s_integer instance_;
};

class KEL_DataType_floating final : public KEL_DataType {
public:
    bool bits_is_valid(unsigned short bits) const override { return bits == 32 || bits == 64; }
    const char* name() const override { return "floating"; }
    unsigned int index() const override { return 2; }
    static const KEL_DataType_floating instance_;
};

class KEL_DataType_unknown final : public KEL_DataType {
public:
    bool bits_is_valid(unsigned short bits) const override { return bits != 0; }
    const char* name() const override { return "unknown"; }
    unsigned int index() const override { return 0xFFFFFFFFu; }
    static const KEL_DataType_unknown instance_;
};

}  // namespace kel
