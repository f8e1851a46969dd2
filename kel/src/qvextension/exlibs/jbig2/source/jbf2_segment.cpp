/*
 * Reads JBIG2 segments: a header, then the data, which is either kept as raw bytes or decoded into
 * an object that fits the segment's type. The header must come first, because its type, length and
 * referred numbers steer both ways of handling the data. Decoding looks up referred segments by
 * number in the caller's list, so those must already be decoded there for their symbols, tables,
 * patterns or bitmaps to be used. Immediate regions are then painted on the page one window of
 * rows at a time. Failures are recorded in the owner's error, which the reading loops test in
 * order to stop.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_segment.h"

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_generic.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_halftone.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_page.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_pattern.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_refine.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_symbol.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_table.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_text.h"

// Owns its decoded object, its stored bytes and both lists, but refers to other segments by number
// alone, so freeing one segment leaves the others untouched.
struct JBF2Segment {
    JBF2Error* owner;
    std::uint32_t number;
    std::int32_t type;
    std::uint32_t flags;
    JBF2NumArray* referred;
    // Bit 0 is for the segment itself and bit i + 1 for the i-th referred segment.
    JBF2BitArray* retain;
    std::uint32_t page;
    // May be jbf2_unknown_length, which jbf2_segment_skip_data handles specially for immediate
    // generic regions.
    std::uint32_t data_length;
    // Its real type follows from the type field, and the casts in this code rely on that. It is
    // null until data has been read.
    void* object;
    void (*free_object)(void*);
    // Raw data bytes, held independently of object: either can be present without the other.
    std::uint8_t* stored;
    std::uint32_t stored_size;
};

namespace {

constexpr std::uint32_t deferred_non_retain = 1U << 0;
// Set by the caller, not read from the input, so reading a header keeps it.
constexpr std::uint32_t purge_mark = 1U << 1;
// Referred numbers and retain bits arrive in pieces of this many entries, so a long-form
// count larger than the input costs no more memory than the input.
constexpr std::uint32_t refer_piece = 4096;
// Region information (17 bytes) and the flags byte of a generic region.
constexpr std::uint32_t generic_header_bytes = 18;
constexpr std::uint32_t unknown_length_first_block = 32;

// Types outside this list make jbf2_segment_read_header set an error. The values are those of the
// six type bits, so the largest possible is 63.
bool accepted_type(std::uint32_t type) {
    switch (type) {
        case 0:
        case 4:
        case 6:
        case 7:
        case 16:
        case 20:
        case 22:
        case 23:
        case 36:
        case 38:
        case 39:
        case 40:
        case 42:
        case 43:
        case 48:
        case 49:
        case 50:
        case 51:
        case 52:
        case 53:
        case 62:
            return true;
        default:
            return false;
    }
}

// The regions that jbf2_segment_draw_data does not paint. A refinement that refers to a segment
// may use just these as its reference.
bool intermediate_region(std::int32_t type) {
    return type == JBF2_SEGMENT_INTERMEDIATE_TEXT || type == JBF2_SEGMENT_INTERMEDIATE_HALFTONE ||
           type == JBF2_SEGMENT_INTERMEDIATE_GENERIC || type == JBF2_SEGMENT_INTERMEDIATE_REFINE;
}

// The long form: a 29-bit count, then (count + 8) / 8 bytes of retain bits.
std::uint32_t read_long_count(JBF2Segment* segment, std::uint8_t first, JBF2Io* io) {
    // The low five bits of the first byte lead, then three more bytes follow. E0 00 01 2C gives
    // 300, which takes (300 + 8) / 8 = 38 bytes of retain bits: 304 bits for the 301 that are
    // needed.
    std::uint32_t count = first & 0x1FU;
    for (int i = 0; i < 3; ++i) {
        count = count << 8 | jbf2_io_read_uint8(io);
    }
    const std::uint32_t bytes = (count + 8) / 8;
    for (std::uint32_t i = 0; i < bytes && jbf2_error_get(segment->owner) == 0; ++i) {
        // Grows the array before the first byte of each piece. A piece is 4096 bytes or 32768
        // bits, and the last resize is cut to count + 1, the segment's own bit included. A count
        // of 300 is sized once, to 301.
        if (i % refer_piece == 0) {
            const std::uint64_t bits = std::uint64_t{i + refer_piece} * 8;
            jbf2_bitarray_resize(segment->retain,
                                 static_cast<std::uint32_t>(bits < count + 1U ? bits : count + 1U));
        }
        jbf2_bitarray_set_nth_8(segment->retain, i, jbf2_io_read_uint8(io));
    }
    return count;
}

void read_referred(JBF2Segment* segment, std::uint32_t count, JBF2Io* io) {
    // The width of a referred number depends on this segment's own number, so that must have been
    // read already. Segment 256 still uses one byte, 257 uses two, and 65537 uses four.
    const int size = segment->number <= 256 ? 1 : segment->number <= 65536 ? 2 : 4;
    for (std::uint32_t i = 0; i < count && jbf2_error_get(segment->owner) == 0; ++i) {
        // A count of 5000 is sized to 4096 first and to 5000 when i reaches 4096. An error in
        // between ends the loop before the second resize.
        if (i % refer_piece == 0) {
            const std::uint32_t left = count - i;
            jbf2_numarray_resize(segment->referred, i + (left < refer_piece ? left : refer_piece));
        }
        const std::uint32_t number = size == 1   ? jbf2_io_read_uint8(io)
                                     : size == 2 ? jbf2_io_read_uint16(io)
                                                 : jbf2_io_read_uint32(io);
        jbf2_numarray_set_nth(segment->referred, i, number);
    }
}

// Takes ownership of object and frees the one held before, so reading the data again does not
// leak. A null object also clears free_object, which is how jbf2_segment_free empties the slot.
void set_object(JBF2Segment* segment, void* object, void (*free_object)(void*)) {
    if (segment->free_object != nullptr) {
        segment->free_object(segment->object);
    }
    segment->object = object;
    segment->free_object = object == nullptr ? nullptr : free_object;
}

// Wraps a typed free function in the void* signature that free_object needs. Calling the typed
// function through a cast pointer would be undefined behaviour.
template <class T, void (*Free)(T*)>
void free_as(void* object) {
    Free(static_cast<T*>(object));
}

JBF2Array* new_list(JBF2Error* owner, std::uint32_t n) { return jbf2_array_new(owner, n); }

void read_symbol_dictionary(JBF2Segment* segment, JBF2List* segments, JBF2Io* io) {
    const std::uint32_t refs = jbf2_segment_refer_count(segment);
    JBF2Array* symbols = new_list(segment->owner, refs);
    JBF2Array* tables = new_list(segment->owner, refs);
    jbf2_segment_collect_symbols(segment, segments, symbols, tables);
    // The previous dictionary: the last referred one, up to the first that is missing.
    const JBF2Symbol* previous = nullptr;
    // The search stops at the first missing segment even if later ones exist. With references to
    // dictionary A, a missing number and dictionary B, previous is A.
    for (std::uint32_t i = 0; i < refs; ++i) {
        const JBF2Segment* s =
            jbf2_segment_find(segments, jbf2_segment_refer_segment_nth(segment, i));
        if (s == nullptr) {
            break;
        }
        if (s->type == JBF2_SEGMENT_SYMBOL_DICTIONARY) {
            previous = static_cast<const JBF2Symbol*>(s->object);
        }
    }
    JBF2Symbol* dictionary = jbf2_symbol_new(segment->owner);
    jbf2_symbol_read(dictionary, symbols, tables, previous, io);
    // The dictionary is stored whether or not reading it set an error, so the segment frees it in
    // either case.
    set_object(segment, dictionary, free_as<JBF2Symbol, jbf2_symbol_free>);
    jbf2_array_free(symbols);
    jbf2_array_free(tables);
}

void read_text(JBF2Segment* segment, JBF2List* segments, JBF2Io* io) {
    const std::uint32_t refs = jbf2_segment_refer_count(segment);
    JBF2Array* symbols = new_list(segment->owner, refs);
    JBF2Array* tables = new_list(segment->owner, refs);
    jbf2_segment_collect_symbols(segment, segments, symbols, tables);
    JBF2Text* text = jbf2_text_new(segment->owner);
    // The header takes the tables and the data takes the symbols. Both read from the same io, so
    // the header has to go first.
    jbf2_text_read_header(text, tables, io);
    jbf2_text_read_data(text, symbols, io);
    set_object(segment, text, free_as<JBF2Text, jbf2_text_free>);
    jbf2_array_free(symbols);
    jbf2_array_free(tables);
}

void read_halftone(JBF2Segment* segment, JBF2List* segments, JBF2Io* io) {
    // A halftone needs exactly one reference, and it must be a pattern dictionary. On the early
    // returns the segment keeps the object it had.
    if (jbf2_segment_refer_count(segment) != 1) {
        jbf2_error_set(segment->owner, JBF2_ERROR_INVALID_REFERENCE);
        return;
    }
    const JBF2Segment* referred =
        jbf2_segment_find(segments, jbf2_segment_refer_segment_nth(segment, 0));
    if (referred == nullptr) {
        return;  // nothing to draw with: the region is passed over
    }
    if (referred->type != JBF2_SEGMENT_PATTERN_DICTIONARY) {
        jbf2_error_set(segment->owner, JBF2_ERROR_INVALID_REFERENCE);
        return;
    }
    JBF2Halftone* halftone = jbf2_halftone_new(segment->owner);
    jbf2_halftone_read(halftone, static_cast<const JBF2Pattern*>(referred->object), io);
    set_object(segment, halftone, free_as<JBF2Halftone, jbf2_halftone_free>);
}

void read_generic(JBF2Segment* segment, JBF2Io* io) {
    JBF2Generic* generic = jbf2_generic_new(segment->owner);
    jbf2_generic_read_header(generic, io);
    // The length is passed as the header gave it, so it can be jbf2_unknown_length here.
    jbf2_generic_read_data(generic, segment->data_length, io);
    set_object(segment, generic, free_as<JBF2Generic, jbf2_generic_free>);
}

// The part of the page under the region, as the refinement's reference.
JBF2Bitmap* page_under(JBF2Error* owner, const JBF2Bitmap* region, const JBF2Bitmap* page) {
    // Takes size and position from the region's header, so the refinement's header must have been
    // read. A 45 by 20 region at (100, 50) copies columns 100 to 144 and rows 50 to 69 to the
    // origin of the new bitmap. The ends are summed in 64 bits so they cannot wrap. The caller
    // frees the result.
    JBF2BitmapHeader h{};
    jbf2_bitmap_get_header(region, &h);
    h.op = JBF2_OP_REPLACE;
    JBF2Bitmap* reference = jbf2_bitmap_new_with_header(owner, h);
    jbf2_bitmap_copy(reference, page, h.x, h.y, std::int64_t{h.x} + h.width,
                     std::int64_t{h.y} + h.height, 0, 0, JBF2_OP_REPLACE);
    return reference;
}

void read_refine(JBF2Segment* segment, JBF2List* segments, const JBF2Bitmap* page, JBF2Io* io) {
    JBF2Refine* refine = jbf2_refine_new(segment->owner);
    jbf2_refine_read_header(refine, io);
    // Set just when the reference is cut from the page. A bitmap borrowed from a referred segment
    // goes into reference alone, so the free below cannot touch another segment's data.
    JBF2Bitmap* own_reference = nullptr;
    const JBF2Bitmap* reference = nullptr;
    const std::uint32_t refs = jbf2_segment_refer_count(segment);
    if (refs == 0) {
        // What is on the page now becomes the reference, so earlier regions must have been drawn
        // before this segment is read.
        own_reference = page_under(segment->owner, jbf2_refine_get_bitmap(refine), page);
        reference = own_reference;
    } else if (refs == 1) {
        const JBF2Segment* referred =
            jbf2_segment_find(segments, jbf2_segment_refer_segment_nth(segment, 0));
        // A missing segment is not an error here: it falls to the other branch, where
        // jbf2_segment_region_bitmap turns null into a null reference.
        if (referred != nullptr && !intermediate_region(referred->type)) {
            jbf2_error_set(segment->owner, JBF2_ERROR_INVALID_REFERENCE);
        } else {
            reference = jbf2_segment_region_bitmap(referred);
        }
    } else {
        jbf2_error_set(segment->owner, JBF2_ERROR_REFERENCE_NOT_FOUND);
    }
    // Runs after the errors above as well, then with a null reference.
    jbf2_refine_read_data(refine, reference, io);
    jbf2_bitmap_free(own_reference);
    set_object(segment, refine, free_as<JBF2Refine, jbf2_refine_free>);
}

// Puts the new object in the segment before anything is read into it, so it is freed with the
// segment even if reading fails. If New returns null, the caller's read function is handed null.
template <class T, T* (*New)(JBF2Error*), void (*Free)(T*)>
T* replace_object(JBF2Segment* segment) {
    T* object = New(segment->owner);
    set_object(segment, object, free_as<T, Free>);
    return object;
}

void read_end_of_stripe(JBF2Segment* segment, JBF2Io* io) {
    // The row is kept on the heap so that it fits the same object slot as the decoded types. If
    // allocation fails, the four bytes are not read and jbf2_segment_end_row gives 0.
    auto* row = static_cast<std::uint32_t*>(jbf2_malloc(segment->owner, sizeof(std::uint32_t)));
    if (row != nullptr) {
        *row = jbf2_io_read_uint32(io);
    }
    set_object(segment, row, jbf2_free);
}

// The bytes up to and including the end marker of an immediate generic region of unknown
// length, then its row count.
void store_unknown_length(JBF2Segment* segment, JBF2Io* io) {
    std::uint32_t capacity = unknown_length_first_block;
    auto* block = static_cast<std::uint8_t*>(jbf2_malloc(segment->owner, capacity));
    std::uint32_t size = 0;
    // Appends one byte, doubling the block when full: 32, 64, 128 and so on. If it cannot grow,
    // the byte is dropped, the old block stays valid and the error ends the search loop.
    const auto put = [&](std::uint8_t byte) {
        if (size == capacity) {
            auto* grown =
                capacity > 0x7FFFFFFFU
                    ? nullptr
                    : static_cast<std::uint8_t*>(jbf2_realloc(segment->owner, block, capacity * 2));
            if (grown == nullptr) {
                jbf2_error_set(segment->owner, JBF2_ERROR_OUT_OF_MEMORY);
                return;
            }
            block = grown;
            capacity *= 2;
        }
        block[size++] = byte;
    };
    if (block == nullptr) {
        return;
    }
    // Nineteen bytes, the header and one data byte, fit the first block of 32, so the flags byte
    // read below is present.
    for (std::uint32_t i = 0; i < generic_header_bytes + 1; ++i) {
        put(jbf2_io_read_uint8(io));
    }
    // Bit 0 of the flags byte selects MMR coding, whose data ends in 00 00. Arithmetic coding ends
    // in FF AC.
    const bool mmr = (block[generic_header_bytes - 1] & 1U) != 0;
    const std::uint8_t first = mmr ? 0x00 : 0xFF;
    const std::uint8_t second = mmr ? 0x00 : 0xAC;
    // Compares the last two bytes stored, so a marker is found at odd and even offsets alike. The
    // first pass pairs the flags byte with a data byte and cannot match: MMR flags have bit 0 set,
    // so they are not 00, and the others have it clear, so they are not FF.
    while (jbf2_error_get(segment->owner) == 0 &&
           !(block[size - 2] == first && block[size - 1] == second)) {
        put(jbf2_io_read_uint8(io));
    }
    // The row count takes four bytes and is stored behind the marker, so stored_size covers
    // header, data, marker and count.
    for (int i = 0; i < 4; ++i) {
        put(jbf2_io_read_uint8(io));
    }
    segment->stored = block;
    segment->stored_size = size;
}

}  // namespace

JBF2Segment* jbf2_segment_new(JBF2Error* owner) noexcept {
    // Zeroed memory leaves object, free_object and stored null, so jbf2_segment_free can be called
    // on a segment whose lists failed to allocate.
    auto* segment = static_cast<JBF2Segment*>(jbf2_malloc0(owner, sizeof(JBF2Segment)));
    if (segment == nullptr) {
        return nullptr;
    }
    segment->owner = owner;
    segment->referred = jbf2_numarray_new(owner, 0);
    segment->retain = jbf2_bitarray_new(owner, 1);
    if (segment->referred == nullptr || segment->retain == nullptr) {
        jbf2_segment_free(segment);
        return nullptr;
    }
    // A segment counts as retained until a header says otherwise.
    jbf2_bitarray_set_nth(segment->retain, 0, 1);
    return segment;
}

void jbf2_segment_free(JBF2Segment* segment) noexcept {
    if (segment == nullptr) {
        return;
    }
    // Frees the decoded object through its own free function, if there is one.
    set_object(segment, nullptr, nullptr);
    jbf2_numarray_free(segment->referred);
    jbf2_bitarray_free(segment->retain);
    jbf2_free(segment->stored);
    jbf2_free(segment);
}

void jbf2_segment_read_header(JBF2Segment* segment, JBF2Io* io) noexcept {
    if (segment == nullptr) {
        return;
    }
    // The fields are read in stream order, and the number also decides how wide the referred
    // numbers are.
    segment->number = jbf2_io_read_uint32(io);
    const std::uint8_t flags = jbf2_io_read_uint8(io);
    // Bit 7 is deferred non-retain, bit 6 selects a four-byte page number and the low six bits are
    // the type. 0xE6 sets both flags and gives type 38.
    segment->flags =
        (segment->flags & purge_mark) | ((flags & 0x80U) != 0 ? deferred_non_retain : 0);
    segment->type = flags & 0x3F;
    if (!accepted_type(flags & 0x3FU)) {
        // The rest of the header is still read after this error, so a caller has to look at the
        // error rather than at type 0.
        jbf2_error_set(segment->owner, JBF2_ERROR_UNKNOWN_SEGMENT_TYPE);
        segment->type = 0;
    }
    const std::uint8_t refer = jbf2_io_read_uint8(io);
    // The top three bits are the count from 0 to 4, or 7 for the long form. 0x45 gives count 2 and
    // retain bits 0x05.
    const std::uint32_t short_count = refer >> 5;
    std::uint32_t count = 0;
    if (short_count <= 4) {
        count = short_count;
        jbf2_bitarray_resize(segment->retain, count + 1);
        jbf2_bitarray_set_nth_8(segment->retain, 0, refer & 0x1FU);
    } else if (short_count == 7) {
        count = read_long_count(segment, refer, io);
    } else {
        // 5 and 6 are not valid counts. The count stays 0, so no referred numbers are read, and
        // the retain bits return to their initial state.
        jbf2_error_set(segment->owner, JBF2_ERROR_BAD_REFERENCE_COUNT);
        jbf2_bitarray_resize(segment->retain, 1);
        jbf2_bitarray_set_nth(segment->retain, 0, 1);
    }
    read_referred(segment, count, io);
    segment->page = (flags & 0x40U) != 0 ? jbf2_io_read_uint32(io) : jbf2_io_read_uint8(io);
    segment->data_length = jbf2_io_read_uint32(io);
}

void jbf2_segment_skip_data(JBF2Segment* segment, JBF2Io* io) noexcept {
    if (segment == nullptr) {
        return;
    }
    // Bytes kept from an earlier call are released first. The decoded object is not affected.
    jbf2_free(segment->stored);
    segment->stored = nullptr;
    segment->stored_size = 0;
    if (segment->data_length == jbf2_unknown_length &&
        segment->type == JBF2_SEGMENT_IMMEDIATE_GENERIC) {
        store_unknown_length(segment, io);
        return;
    }
    segment->stored = jbf2_io_read_block(io, segment->data_length, &segment->stored_size);
}

void jbf2_segment_read_data(JBF2Segment* segment, JBF2List* segments, const JBF2Bitmap* page,
                            JBF2Io* io) noexcept {
    if (segment == nullptr) {
        return;
    }
    // The object stored in each case must match the casts in jbf2_segment_region_bitmap and
    // jbf2_segment_collect_symbols. page is used by refinements alone, and segments by the types
    // that refer to others.
    switch (segment->type) {
        case JBF2_SEGMENT_SYMBOL_DICTIONARY:
            read_symbol_dictionary(segment, segments, io);
            break;
        case JBF2_SEGMENT_INTERMEDIATE_TEXT:
        case JBF2_SEGMENT_IMMEDIATE_TEXT:
        case JBF2_SEGMENT_IMMEDIATE_LOSSLESS_TEXT:
            read_text(segment, segments, io);
            break;
        case JBF2_SEGMENT_PATTERN_DICTIONARY:
            jbf2_pattern_read(
                replace_object<JBF2Pattern, jbf2_pattern_new, jbf2_pattern_free>(segment),
                segment->data_length, io);
            break;
        case JBF2_SEGMENT_INTERMEDIATE_HALFTONE:
        case JBF2_SEGMENT_IMMEDIATE_HALFTONE:
        case JBF2_SEGMENT_IMMEDIATE_LOSSLESS_HALFTONE:
            read_halftone(segment, segments, io);
            break;
        case JBF2_SEGMENT_INTERMEDIATE_GENERIC:
        case JBF2_SEGMENT_IMMEDIATE_GENERIC:
        case JBF2_SEGMENT_IMMEDIATE_LOSSLESS_GENERIC:
            read_generic(segment, io);
            break;
        case JBF2_SEGMENT_INTERMEDIATE_REFINE:
        case JBF2_SEGMENT_IMMEDIATE_REFINE:
        case JBF2_SEGMENT_IMMEDIATE_LOSSLESS_REFINE:
            read_refine(segment, segments, page, io);
            break;
        case JBF2_SEGMENT_PAGE_INFORMATION:
            jbf2_pageinfo_read(
                replace_object<JBF2PageInfo, jbf2_pageinfo_new, jbf2_pageinfo_free>(segment), io);
            break;
        case JBF2_SEGMENT_END_OF_STRIPE:
            read_end_of_stripe(segment, io);
            break;
        case JBF2_SEGMENT_PROFILES:
            jbf2_profile_read(
                replace_object<JBF2Profile, jbf2_profile_new, jbf2_profile_free>(segment), io);
            break;
        case JBF2_SEGMENT_TABLES:
            jbf2_table_read_user_defined(
                replace_object<JBF2Table, jbf2_table_new, jbf2_table_free>(segment), io);
            // A code table is packed in bits and can end inside a byte, so the bit state is reset
            // before anything else is read.
            jbf2_io_reset_bits(io);
            break;
        case JBF2_SEGMENT_EXTENSION:
            jbf2_extension_read(
                replace_object<JBF2Extension, jbf2_extension_new, jbf2_extension_free>(segment),
                segment->data_length, io);
            break;
        default:
            break;  // end of page and end of file carry no data
    }
}

void jbf2_segment_draw_data(const JBF2Segment* segment, JBF2Bitmap* page, std::uint32_t first_row,
                            std::uint32_t end_row, bool operator_overridden) noexcept {
    if (segment == nullptr || page == nullptr) {
        return;
    }
    // Immediate text, halftone, generic and refinement regions pass. Intermediate ones and
    // segments without a bitmap leave the page unchanged.
    switch (segment->type) {
        case 6:
        case 7:
        case 22:
        case 23:
        case 38:
        case 39:
        case 42:
        case 43:
            break;
        default:
            return;
    }
    const JBF2Bitmap* region = jbf2_segment_region_bitmap(segment);
    if (region == nullptr) {
        return;
    }
    const bool refinement = segment->type == JBF2_SEGMENT_IMMEDIATE_REFINE ||
                            segment->type == JBF2_SEGMENT_IMMEDIATE_LOSSLESS_REFINE;
    // A refined bitmap already contains the corrected pixels, so it replaces what is there;
    // combining it would bring old pixels back. Other regions use their own operator when the page
    // allows overriding, else the page's.
    const std::int32_t op = refinement            ? JBF2_OP_REPLACE
                            : operator_overridden ? jbf2_bitmap_operator(region)
                                                  : jbf2_bitmap_operator(page);
    const std::int64_t x = jbf2_bitmap_xpos(region);
    const std::int64_t y = jbf2_bitmap_ypos(region);
    // Only the rows of the window: those of the region from first_row - y on.
    const std::int64_t top = std::int64_t{first_row} > y ? first_row - y : 0;
    // The window runs from first_row up to but not including end_row, in page rows. For a region
    // at y = 100 and a window of 120 to 200, top is 20 and bottom 100, and the copy lands on page
    // row 120. A window that ends at or above the region draws nothing.
    const std::int64_t bottom = std::int64_t{end_row} - y;
    if (bottom <= top) {
        return;
    }
    jbf2_bitmap_copy(page, region, 0, top, jbf2_bitmap_width(region), bottom, x, y + top, op);
}

// Fills both lists in the order of the references, which gives symbols their numbers. The entries
// are pointers into the referred segments, so those must outlive the use of the lists.
void jbf2_segment_collect_symbols(const JBF2Segment* segment, JBF2List* segments,
                                  JBF2Array* symbols, JBF2Array* tables) noexcept {
    // Counted first, so each list is sized once.
    const std::uint32_t refs = jbf2_segment_refer_count(segment);
    // Summed in 64 bits, so many large dictionaries cannot wrap past the limit check below.
    std::uint64_t symbol_count = 0;
    std::uint32_t table_count = 0;
    for (std::uint32_t i = 0; i < refs; ++i) {
        const JBF2Segment* s =
            jbf2_segment_find(segments, jbf2_segment_refer_segment_nth(segment, i));
        if (s == nullptr) {
            return;  // the lists keep the length they were made with
        }
        if (s->type == JBF2_SEGMENT_SYMBOL_DICTIONARY) {
            symbol_count += jbf2_symbol_count(static_cast<const JBF2Symbol*>(s->object));
        } else if (s->type == JBF2_SEGMENT_TABLES) {
            ++table_count;
        }
    }
    if (symbol_count > jbf2_max_stream_count) {
        jbf2_error_set(segment->owner, JBF2_ERROR_OUT_OF_MEMORY);
        return;
    }
    jbf2_array_resize(symbols, static_cast<std::uint32_t>(symbol_count));
    jbf2_array_resize(tables, table_count);
    std::uint32_t next_symbol = 0;
    std::uint32_t next_table = 0;
    for (std::uint32_t i = 0; i < refs; ++i) {
        const JBF2Segment* s =
            jbf2_segment_find(segments, jbf2_segment_refer_segment_nth(segment, i));
        // No null check is needed: the first pass returned if a segment was missing, and the list
        // has not changed since.
        if (s->type == JBF2_SEGMENT_SYMBOL_DICTIONARY) {
            const auto* dictionary = static_cast<const JBF2Symbol*>(s->object);
            for (std::uint32_t j = 0; j < jbf2_symbol_held(dictionary); ++j) {
                jbf2_array_set_nth(symbols, next_symbol + j, jbf2_symbol_nth(dictionary, j));
            }
            // Advances by the declared count, not by the number held. A dictionary with 5 symbols
            // of which 3 are held makes the next one start at place 5, so later symbol numbers
            // stay right.
            next_symbol += jbf2_symbol_count(dictionary);  // the empty places stay null
        } else if (s->type == JBF2_SEGMENT_TABLES) {
            jbf2_array_set_nth(tables, next_table++, s->object);
        }
    }
}

JBF2Segment* jbf2_segment_find(JBF2List* segments, std::uint32_t number) noexcept {
    // Searches from the end, so when two segments share a number the one later in the list is
    // found. Nodes without data are skipped. The segment returned still belongs to the list.
    for (JBF2List* node = jbf2_list_last(segments); node != nullptr; node = jbf2_list_prev(node)) {
        auto* s = static_cast<JBF2Segment*>(jbf2_list_get_data(node));
        if (s != nullptr && s->number == number) {
            return s;
        }
    }
    return nullptr;
}

std::int32_t jbf2_segment_type(const JBF2Segment* segment) noexcept {
    // A null segment reads as the end of the file.
    return segment == nullptr ? JBF2_SEGMENT_END_OF_FILE : segment->type;
}

std::uint32_t jbf2_segment_number(const JBF2Segment* segment) noexcept {
    return segment == nullptr ? 0 : segment->number;
}

std::uint32_t jbf2_segment_page_number(const JBF2Segment* segment) noexcept {
    return segment == nullptr ? 0 : segment->page;
}

std::uint32_t jbf2_segment_data_length(const JBF2Segment* segment) noexcept {
    return segment == nullptr ? jbf2_unknown_length : segment->data_length;
}

void* jbf2_segment_get_data(const JBF2Segment* segment) noexcept {
    // The segment keeps ownership. The pointer is good until the data is read again or the segment
    // is freed.
    return segment == nullptr ? nullptr : segment->object;
}

const std::uint8_t* jbf2_segment_stored_data(const JBF2Segment* segment) noexcept {
    return segment == nullptr ? nullptr : segment->stored;
}

std::uint32_t jbf2_segment_stored_size(const JBF2Segment* segment) noexcept {
    return segment == nullptr ? 0 : segment->stored_size;
}

void jbf2_segment_free_stored_data(JBF2Segment* segment) noexcept {
    if (segment != nullptr) {
        jbf2_free(segment->stored);
        // Cleared so that jbf2_segment_free does not free the same bytes again.
        segment->stored = nullptr;
        segment->stored_size = 0;
    }
}

std::uint32_t jbf2_segment_refer_count(const JBF2Segment* segment) noexcept {
    return segment == nullptr ? 0 : jbf2_numarray_length(segment->referred);
}

std::uint32_t jbf2_segment_refer_segment_nth(const JBF2Segment* segment, std::uint32_t i) noexcept {
    // The 0 returned for a null segment can also be a real segment number, so callers should go by
    // the count.
    return segment == nullptr ? 0 : jbf2_numarray_get_nth(segment->referred, i);
}

bool jbf2_segment_retain_self(const JBF2Segment* segment) noexcept {
    return segment != nullptr && jbf2_bitarray_get_nth(segment->retain, 0) != 0;
}

bool jbf2_segment_retain_nth(const JBF2Segment* segment, std::uint32_t i) noexcept {
    // Shifted by one because bit 0 belongs to the segment itself.
    return segment != nullptr && jbf2_bitarray_get_nth(segment->retain, i + 1) != 0;
}

bool jbf2_segment_can_purge(const JBF2Segment* segment) noexcept {
    return segment != nullptr && (segment->flags & purge_mark) != 0;
}

void jbf2_segment_set_purge(JBF2Segment* segment, bool purge) noexcept {
    if (segment != nullptr) {
        // Changes the mark and nothing else; no memory is released here.
        segment->flags = purge ? segment->flags | purge_mark : segment->flags & ~purge_mark;
    }
}

JBF2Bitmap* jbf2_segment_region_bitmap(const JBF2Segment* segment) noexcept {
    if (segment == nullptr || segment->object == nullptr) {
        return nullptr;
    }
    // Intermediate types are included, unlike in jbf2_segment_draw_data, since refinements take
    // their reference from here. The bitmap belongs to the decoded object and goes away with it.
    switch (segment->type) {
        case 4:
        case 6:
        case 7:
            return jbf2_text_get_bitmap(static_cast<const JBF2Text*>(segment->object));
        case 20:
        case 22:
        case 23:
            return jbf2_halftone_get_bitmap(static_cast<const JBF2Halftone*>(segment->object));
        case 36:
        case 38:
        case 39:
            return jbf2_generic_get_bitmap(static_cast<const JBF2Generic*>(segment->object));
        case 40:
        case 42:
        case 43:
            return jbf2_refine_get_bitmap(static_cast<const JBF2Refine*>(segment->object));
        default:
            return nullptr;
    }
}

std::uint32_t jbf2_segment_end_row(const JBF2Segment* segment) noexcept {
    // 0 stands for a segment that is not an end of stripe or has not been read, and it can also be
    // a stored row.
    if (segment == nullptr || segment->type != JBF2_SEGMENT_END_OF_STRIPE ||
        segment->object == nullptr) {
        return 0;
    }
    return *static_cast<const std::uint32_t*>(segment->object);
}
