/*
 * Gives each row coding a shared descriptor object that is reached through a base-class pointer.
 * One macro list supplies the names and numbers, and expanding it generates a final subclass per
 * entry. Callers get a descriptor from a named accessor or look it up by number, then compare
 * addresses.
 */
#pragma once

namespace kel {

// How the rows of an image are coded. One immutable object per type: compare by pointer.
class KEL_EncodeType {
public:
    virtual ~KEL_EncodeType() = default;
    virtual const char* name() const = 0;
    // The number index(value) searches by, so it must differ between entries.
    virtual unsigned int index() const = 0;

    // The descriptor whose index() is the argument; unknown() when none is.
    static const KEL_EncodeType* index(unsigned int value);

    // The accessors are written by hand, so a new entry in KEL_ENCODE_TYPES needs its own line
    // here too.
    static const KEL_EncodeType* raw();
    static const KEL_EncodeType* mh();
    static const KEL_EncodeType* mr();
    static const KEL_EncodeType* mmr();
    static const KEL_EncodeType* pack_bits();
    static const KEL_EncodeType* byte_encode();
    static const KEL_EncodeType* win_rle8();
    static const KEL_EncodeType* win_rle4();
    static const KEL_EncodeType* qv_rle();
    static const KEL_EncodeType* qv_rle_be();
    static const KEL_EncodeType* qv_rlc();
    static const KEL_EncodeType* qv_rlc_be();
    static const KEL_EncodeType* qv_rlen();
    static const KEL_EncodeType* qv_rlen_be();
    static const KEL_EncodeType* lzw();
    static const KEL_EncodeType* flate();
    static const KEL_EncodeType* jbig();
    static const KEL_EncodeType* jbig2();
    static const KEL_EncodeType* jbigcolor();
    static const KEL_EncodeType* jpeg();
    static const KEL_EncodeType* jpeg2000();
    static const KEL_EncodeType* qv_mrcs();
    static const KEL_EncodeType* qv_mrct();
    static const KEL_EncodeType* ascii85();
    static const KEL_EncodeType* asciihex();
    static const KEL_EncodeType* base64();
    // A real object, not null, so the result of a failed lookup can still be asked for its name()
    // and index().
    static const KEL_EncodeType* unknown();

protected:
    // Protected, so only subclasses can be constructed; constexpr allows the static instances to
    // be initialised before any start-up code runs.
    constexpr KEL_EncodeType() = default;
};

// Stays defined after this header, so a source file can expand it again with another X, for
// example to define each instance_.
#define KEL_ENCODE_TYPES(X) \
    X(raw, 0u)              \
    X(mh, 100u)             \
    X(mr, 120u)             \
    X(mmr, 140u)            \
    X(pack_bits, 200u)      \
    X(byte_encode, 220u)    \
    X(win_rle8, 300u)       \
    X(win_rle4, 310u)       \
    X(qv_rle, 320u)         \
    X(qv_rle_be, 322u)      \
    X(qv_rlc, 330u)         \
    X(qv_rlc_be, 332u)      \
    X(qv_rlen, 340u)        \
    X(qv_rlen_be, 342u)     \
    X(lzw, 400u)            \
    X(flate, 420u)          \
    X(jbig, 1000u)          \
    X(jbig2, 1020u)         \
    X(jbigcolor, 1040u)     \
    X(jpeg, 2000u)          \
    X(jpeg2000, 2020u)      \
    X(qv_mrcs, 8000u)       \
    X(qv_mrct, 8020u)       \
    X(ascii85, 10000u)      \
    X(asciihex, 10020u)     \
    X(base64, 10040u)       \
    X(unknown, 0xFFFFFFFFu)

// X(jpeg, 2000u) becomes class KEL_EncodeType_jpeg, whose name() is "jpeg" and whose index() is
// 2000. Renaming an entry therefore changes the text name() returns. instance_ is only declared
// here and needs one definition in a source file.
#define KEL_DECLARE_ENCODE_TYPE(type, type_index)                  \
    class KEL_EncodeType_##type final : public KEL_EncodeType {    \
    public:                                                        \
        const char* name() const override { return #type; }        \
        unsigned int index() const override { return type_index; } \
        static const KEL_EncodeType_##type instance_;              \
    };
KEL_ENCODE_TYPES(KEL_DECLARE_ENCODE_TYPE)
#undef KEL_DECLARE_ENCODE_TYPE

}  // namespace kel
