#pragma once

namespace kel {

// Byte order of a file: 1 is little-endian (the host order); every other value is big-endian.
class KEL_Endian {
public:
    // Fixed underlying type: any value may arrive from a file or a caller.
    enum EndianType : int { big = 0, little = 1 };

    KEL_Endian(EndianType type = little) : type_(type) {}  // NOLINT: implicit by design
    EndianType type() const { return type_; }
    bool is_host() const { return type_ == little; }

private:
    EndianType type_;
};

// Brings n-byte values between the host order and one chosen order, in place.
class KEL_EndianConversion {
public:
    using Function = void (*)(void* bytes, long count);

    KEL_EndianConversion(KEL_Endian order = KEL_Endian()) { endian(order); }  // NOLINT

    // 1 when bytes are left as they are, else 0.
    int endian() const { return convert_ == &not_invert_endian_ ? 1 : 0; }
    // Sets the order; returns the one in force before.
    int endian(KEL_Endian order) {
        const int before = convert_ == nullptr ? 1 : endian();
        convert_ = order.is_host() ? &not_invert_endian_ : &invert_endian_;
        return before;
    }
    void operator()(void* bytes, long count) const { convert_(bytes, count); }

    static void not_invert_endian_(void*, long) {}
    static void invert_endian_(void* bytes, long count) {
        auto* b = static_cast<unsigned char*>(bytes);
        for (long i = 0; i < count - 1 - i; ++i) {
            const unsigned char t = b[i];
            b[i] = b[count - 1 - i];
            b[count - 1 - i] = t;
        }
    }

private:
    Function convert_ = nullptr;
};

}  // namespace kel
