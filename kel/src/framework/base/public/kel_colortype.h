#pragma once

namespace kel {

// What the channels of an image mean. One immutable object per type for the life of the
// process: compare by pointer, never by name or index.
class KEL_ColorType {
public:
    virtual ~KEL_ColorType() = default;
    virtual unsigned short channels() const = 0;
    virtual bool channels_is_valid(unsigned short channels) const = 0;
    virtual const char* name() const = 0;
    virtual unsigned int index() const = 0;

    // The descriptor whose index() is the argument; unknown() when none is.
    static const KEL_ColorType* index(unsigned int value);

    static const KEL_ColorType* none();
    static const KEL_ColorType* gray();
    static const KEL_ColorType* gray_reverse();
    static const KEL_ColorType* lstar();
    static const KEL_ColorType* s_rgb();
    static const KEL_ColorType* adobe_rgb();
    static const KEL_ColorType* ycbcr();
    static const KEL_ColorType* hsl();
    static const KEL_ColorType* icc_lab();
    static const KEL_ColorType* itu_lab();
    static const KEL_ColorType* xyz();
    static const KEL_ColorType* cmy();
    static const KEL_ColorType* cmyk();
    static const KEL_ColorType* unknown();

protected:
    constexpr KEL_ColorType() = default;
};

// name, index, channels (0: any non-zero count is admitted).
#define KEL_COLOR_TYPES(X)   \
    X(none, 0u, 0)           \
    X(gray, 100u, 1)         \
    X(gray_reverse, 102u, 1) \
    X(lstar, 110u, 1)        \
    X(s_rgb, 220u, 3)        \
    X(adobe_rgb, 240u, 3)    \
    X(ycbcr, 300u, 3)        \
    X(hsl, 400u, 3)          \
    X(icc_lab, 520u, 3)      \
    X(itu_lab, 540u, 3)      \
    X(xyz, 1000u, 3)         \
    X(cmy, 600u, 3)          \
    X(cmyk, 2000u, 4)        \
    X(unknown, 0xFFFFFFFFu, 0)

#define KEL_DECLARE_COLOR_TYPE(type, type_index, type_channels)            \
    class KEL_ColorType_##type final : public KEL_ColorType {              \
    public:                                                                \
        unsigned short channels() const override { return type_channels; } \
        bool channels_is_valid(unsigned short n) const override {          \
            return type_channels == 0 ? n != 0 : n == type_channels;       \
        }                                                                  \
        const char* name() const override { return #type; }                \
        unsigned int index() const override { return type_index; }         \
        static const KEL_ColorType_##type instance_;                       \
    };
KEL_COLOR_TYPES(KEL_DECLARE_COLOR_TYPE)
#undef KEL_DECLARE_COLOR_TYPE

}  // namespace kel
