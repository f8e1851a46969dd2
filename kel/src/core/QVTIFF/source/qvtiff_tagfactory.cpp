/*
 * Creates the typed tag that suits a TIFF field type number, in memory from the factory's
 * allocator or a built-in default. The typed object is built in place and handed out as a base
 * pointer, to be released through destroy, which frees it through the same kind of allocator. The
 * tag keeps the original type number, since several numbers share one element type.
 */
#include "kel/src/core/QVTIFF/public/qvtiff_tagfactory.h"

#include <new>

#include "kel/src/core/QVTIFF/public/qvtiff_tag_t.h"

namespace {

// in_use supplies the memory, while given, possibly null, is what the tag records; destroy makes
// the same choice between the two again.
template <class T>
QVTIFF_Tag* make_tag(QVTIFF_Allocator* given, QVTIFF_Allocator* in_use, unsigned short tag,
                     unsigned short type) {
    void* memory = QVTIFF_Alloc(in_use, sizeof(QVTIFF_Tag_T<T>));
    if (memory == nullptr) return nullptr;
    return new (memory) QVTIFF_Tag_T<T>(given, tag, type);
}

}  // namespace

QVTIFF_Tag* QVTIFF_TagFactory::create(unsigned short tag, unsigned short type) const {
    // A tag made through the built-in allocator records none and frees through one of its own.
    QVTIFF_Allocator* given = given_allocator();
    QVTIFF_DefaultAllocator fallback;
    QVTIFF_Allocator* in_use = given != nullptr ? given : &fallback;
    // Only width and layout matter here, so signed and unsigned types of one size share an
    // unsigned element. Type 11 holds 32-bit float patterns in unsigned int, as the tiffdump test
    // shows.
    switch (type) {
        case 0:
        case 1:
        case 2:
        case 6:
        case 7:
            return make_tag<unsigned char>(given, in_use, tag, type);
        case 3:
        case 8:
            return make_tag<unsigned short>(given, in_use, tag, type);
        case 4:
        case 9:
        case 11:
        case 13:
            return make_tag<unsigned int>(given, in_use, tag, type);
        case 5:
            return make_tag<QVTIFF_Rational_T<unsigned int> >(given, in_use, tag, type);
        case 10:
            return make_tag<QVTIFF_Rational_T<int> >(given, in_use, tag, type);
        case 12:
            return make_tag<double>(given, in_use, tag, type);
        default:
            // An unsupported type gives null, as does a failed allocation, so callers cannot tell
            // the two apart.
            return nullptr;
    }
}
