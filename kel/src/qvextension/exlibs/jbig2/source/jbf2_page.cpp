/*
 * Holds the state of a decoded page and reads three kinds of segment data: page information,
 * profiles and extensions. Page information is parsed into a JBF2PageInfo first, and
 * jbf2_page_read_info then builds the page's flags and bitmap from it. For a page of unknown
 * height, jbf2_page_set_nextrow enlarges the bitmap as stripes arrive. The objects start zeroed
 * and record failures in the JBF2Error they were created with. The getters accept null and answer
 * with 0, false or null.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_page.h"

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"

// Parsed page information. flags is already rearranged: bits 0 to 5 as in the page, then the 15
// bits of the maximum stripe size from bit 6.
struct JBF2PageInfo {
    JBF2Error* owner;
    std::uint32_t flags;
    std::int32_t combop;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t x_resolution;
    std::uint32_t y_resolution;
};

// height keeps the value of the header, which may be jbf2_unknown_height, so read it through
// jbf2_page_get_height. The page owns bitmap, which is null until the information has been read.
struct JBF2Page {
    JBF2Error* owner;
    std::uint32_t number;
    std::uint32_t height;
    std::uint32_t next_row;
    std::uint32_t flags;
    JBF2Bitmap* bitmap;
};

// count is the number of 32-bit words held in words, which the profile owns.
struct JBF2Profile {
    JBF2Error* owner;
    std::uint32_t count;
    std::uint32_t* words;
};

// length counts the bytes in data, without the four bytes of the type. The extension owns data.
struct JBF2Extension {
    JBF2Error* owner;
    std::uint32_t type;
    std::uint32_t length;
    std::uint8_t* data;
};

namespace {

// Bits 0 to 5 of the page information and the page flags alike.
constexpr std::uint32_t lossless = 1U << 0;
constexpr std::uint32_t may_refine = 1U << 1;
constexpr std::uint32_t default_pixel = 1U << 2;
constexpr std::uint32_t aux_buffer = 1U << 3;
constexpr std::uint32_t operator_override = 1U << 4;
constexpr std::uint32_t striped = 1U << 5;
constexpr std::uint32_t info_stripe_shift = 6;
// The page uses bit 6 for its purge mark, so its stripe size starts one bit higher than in the
// page information. The two flag words can't be copied into each other whole.
constexpr std::uint32_t page_purge = 1U << 6;
constexpr std::uint32_t page_stripe_shift = 7;
constexpr std::uint32_t stripe_mask = 0x7FFF;

bool page_flag(const JBF2Page* page, std::uint32_t flag) {
    return page != nullptr && (page->flags & flag) != 0;
}

}  // namespace

JBF2PageInfo* jbf2_pageinfo_new(JBF2Error* owner) noexcept {
    auto* info = static_cast<JBF2PageInfo*>(jbf2_malloc0(owner, sizeof(JBF2PageInfo)));
    if (info != nullptr) {
        info->owner = owner;
    }
    return info;
}

void jbf2_pageinfo_free(JBF2PageInfo* info) noexcept { jbf2_free(info); }

void jbf2_pageinfo_read(JBF2PageInfo* info, JBF2Io* io) noexcept {
    if (info == nullptr) {
        return;
    }
    info->width = jbf2_io_read_uint32(io);
    info->height = jbf2_io_read_uint32(io);
    info->x_resolution = jbf2_io_read_uint32(io);
    info->y_resolution = jbf2_io_read_uint32(io);
    const std::uint8_t flags = jbf2_io_read_uint8(io);
    const std::uint16_t striping = jbf2_io_read_uint16(io);
    // Bits 3 and 4 of the byte are the combination operator and are kept apart from the flags.
    info->combop = (flags >> 3) & 3;
    // Bits 5 and 6 of the byte move down to 3 and 4, closing the gap left by the operator. With
    // flags 0x54 and striping 0x8010, combop is 2 and the result is 0x04 | 0x10 | 0x20 | 16 << 6 =
    // 0x434.
    info->flags = (flags & 0x07U) | ((flags >> 5) & 1U) << 3 | ((flags >> 6) & 1U) << 4 |
                  ((striping & 0x8000U) != 0 ? striped : 0) |
                  (striping & stripe_mask) << info_stripe_shift;
}

JBF2Page* jbf2_page_new(JBF2Error* owner, std::uint32_t number) noexcept {
    auto* page = static_cast<JBF2Page*>(jbf2_malloc0(owner, sizeof(JBF2Page)));
    if (page != nullptr) {
        page->owner = owner;
        page->number = number;
    }
    return page;
}

void jbf2_page_free(JBF2Page* page) noexcept {
    if (page != nullptr) {
        jbf2_bitmap_free(page->bitmap);
        jbf2_free(page);
    }
}

// Starts the page afresh from its information; a page read a second time loses its earlier bitmap.
// An unknown height is accepted only for a striped page, whose bitmap begins with one stripe of
// rows. Otherwise an error is recorded and the page has no bitmap.
void jbf2_page_read_info(JBF2Page* page, const JBF2PageInfo* info) noexcept {
    if (page == nullptr || info == nullptr) {
        return;
    }
    jbf2_bitmap_free(page->bitmap);
    // Cleared at once, because the return on an unknown height would otherwise leave a pointer to
    // the freed bitmap.
    page->bitmap = nullptr;
    const std::uint32_t stripe = (info->flags >> info_stripe_shift) & stripe_mask;
    // The purge mark belongs to the page and survives the new information. The flags must be in
    // place before the default pixel is asked for below. Info flags of 0x434 become 0x834 here, as
    // the stripe size of 16 moves from bit 6 to bit 7.
    page->flags = (page->flags & page_purge) | (info->flags & 0x3FU) | stripe << page_stripe_shift;
    page->height = info->height;
    page->next_row = 0;
    std::uint32_t rows = info->height;
    if (info->height == jbf2_unknown_height) {
        if ((info->flags & striped) == 0) {
            jbf2_error_set(page->owner, JBF2_ERROR_UNKNOWN_PAGE_HEIGHT);
            return;
        }
        rows = stripe;
    }
    page->bitmap = jbf2_bitmap_new_with(page->owner, info->width, rows, 0, 0, info->combop);
    // A new bitmap is all 0: only a default pixel of 1 needs the page's memory touched.
    if (jbf2_page_default_pixel(page) != 0) {
        jbf2_bitmap_fill(page->bitmap, 1);
    }
}

// Records the row at which the next stripe starts. With a known height nothing else happens; with
// an unknown one the bitmap is resized to leave room for a full stripe from that row on. With
// stripes of 16 rows, row 32 gives a bitmap of 48.
void jbf2_page_set_nextrow(JBF2Page* page, std::uint32_t row) noexcept {
    if (page == nullptr) {
        return;
    }
    page->next_row = row;
    if (page->height != jbf2_unknown_height) {
        return;
    }
    // Added in 64 bits, since a row near the 32-bit limit would wrap to a small height and cut the
    // bitmap down.
    const std::uint64_t rows = std::uint64_t{row} + jbf2_page_max_stripe_size(page);
    if (rows > 0xFFFFFFFFU) {
        jbf2_error_set(page->owner, JBF2_ERROR_OUT_OF_MEMORY);
        return;
    }
    jbf2_bitmap_resize(page->bitmap, static_cast<std::uint32_t>(rows),
                       jbf2_page_default_pixel(page));
}

std::uint32_t jbf2_page_number(const JBF2Page* page) noexcept {
    return page == nullptr ? 0 : page->number;
}

bool jbf2_page_is_lossless(const JBF2Page* page) noexcept { return page_flag(page, lossless); }

bool jbf2_page_may_refine(const JBF2Page* page) noexcept { return page_flag(page, may_refine); }

std::uint32_t jbf2_page_default_pixel(const JBF2Page* page) noexcept {
    return page_flag(page, default_pixel) ? 1 : 0;
}

bool jbf2_page_require_aux_buffer(const JBF2Page* page) noexcept {
    return page_flag(page, aux_buffer);
}

bool jbf2_page_operator_override(const JBF2Page* page) noexcept {
    return page_flag(page, operator_override);
}

bool jbf2_page_striped(const JBF2Page* page) noexcept { return page_flag(page, striped); }

std::uint32_t jbf2_page_max_stripe_size(const JBF2Page* page) noexcept {
    return page == nullptr ? 0 : (page->flags >> page_stripe_shift) & stripe_mask;
}

JBF2Bitmap* jbf2_page_get_bitmap(const JBF2Page* page) noexcept {
    return page == nullptr ? nullptr : page->bitmap;
}

std::uint32_t jbf2_page_get_nextrow(const JBF2Page* page) noexcept {
    return page == nullptr ? 0 : page->next_row;
}

std::uint32_t jbf2_page_get_height(const JBF2Page* page) noexcept {
    if (page == nullptr) {
        return 0;
    }
    // While the height is unknown the bitmap reaches a stripe beyond the rows announced, so the
    // next row is the height rather than the bitmap's own.
    return page->height == jbf2_unknown_height ? page->next_row : page->height;
}

bool jbf2_page_can_purge(const JBF2Page* page) noexcept { return page_flag(page, page_purge); }

// Only sets or clears the mark; nothing is freed here.
void jbf2_page_set_purge(JBF2Page* page, bool purge) noexcept {
    if (page != nullptr) {
        page->flags = purge ? page->flags | page_purge : page->flags & ~page_purge;
    }
}

JBF2Profile* jbf2_profile_new(JBF2Error* owner) noexcept {
    auto* profile = static_cast<JBF2Profile*>(jbf2_malloc0(owner, sizeof(JBF2Profile)));
    if (profile != nullptr) {
        profile->owner = owner;
    }
    return profile;
}

void jbf2_profile_free(JBF2Profile* profile) noexcept {
    if (profile != nullptr) {
        jbf2_free(profile->words);
        jbf2_free(profile);
    }
}

// Replaces the words with those of the segment: a 32-bit count, then that many big-endian words.
// If the block read is shorter than asked, the count falls to the whole words present, so 6 bytes
// give 1.
void jbf2_profile_read(JBF2Profile* profile, JBF2Io* io) noexcept {
    if (profile == nullptr) {
        return;
    }
    jbf2_free(profile->words);
    profile->words = nullptr;
    profile->count = 0;
    const std::uint32_t count = jbf2_io_read_uint32(io);
    // A count of 0x40000000 would make count * 4 wrap to 0, so larger counts than 0x3FFFFFFF are
    // refused before the multiplication.
    if (count > 0xFFFFFFFFU / 4) {
        jbf2_error_set(profile->owner, JBF2_ERROR_OUT_OF_MEMORY);
        return;
    }
    std::uint32_t size = 0;
    std::uint8_t* bytes = jbf2_io_read_block(io, count * 4, &size);
    profile->words = reinterpret_cast<std::uint32_t*>(bytes);
    profile->count = size / 4;
    for (std::uint32_t i = 0; i < profile->count; ++i) {
        const std::uint8_t* b = bytes + std::size_t{i} * 4;
        // Converts in place: the four bytes of a word are all read before the word is written over
        // them. The bytes 00 00 01 02 become 258.
        profile->words[i] =
            std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    }
}

std::uint32_t jbf2_profile_count(const JBF2Profile* profile) noexcept {
    return profile == nullptr ? 0 : profile->count;
}

// An index past the end gives 0, which looks the same as a stored 0, so check it against the count
// first.
std::uint32_t jbf2_profile_nth(const JBF2Profile* profile, std::uint32_t i) noexcept {
    return profile == nullptr || i >= profile->count ? 0 : profile->words[i];
}

JBF2Extension* jbf2_extension_new(JBF2Error* owner) noexcept {
    auto* extension = static_cast<JBF2Extension*>(jbf2_malloc0(owner, sizeof(JBF2Extension)));
    if (extension != nullptr) {
        extension->owner = owner;
    }
    return extension;
}

void jbf2_extension_free(JBF2Extension* extension) noexcept {
    if (extension != nullptr) {
        jbf2_free(extension->data);
        jbf2_free(extension);
    }
}

// data_length covers the type as well, so a length of 10 leaves 6 bytes of data. If the extension
// has data and is marked as necessary, an error is recorded, but the type and data stay readable.
void jbf2_extension_read(JBF2Extension* extension, std::uint32_t data_length, JBF2Io* io) noexcept {
    if (extension == nullptr) {
        return;
    }
    jbf2_free(extension->data);
    extension->type = jbf2_io_read_uint32(io);
    extension->data =
        jbf2_io_read_block(io, data_length > 4 ? data_length - 4 : 0, &extension->length);
    if (extension->length > 0 && jbf2_extension_is_necessary(extension)) {
        jbf2_error_set(extension->owner, JBF2_ERROR_UNKNOWN_EXTENSION);
    }
}

std::uint32_t jbf2_extension_type(const JBF2Extension* extension) noexcept {
    return extension == nullptr ? 0 : extension->type;
}

std::uint32_t jbf2_extension_length(const JBF2Extension* extension) noexcept {
    return extension == nullptr ? 0 : extension->length;
}

const std::uint8_t* jbf2_extension_get_data(const JBF2Extension* extension) noexcept {
    return extension == nullptr ? nullptr : extension->data;
}

// The top three bits of the type are flags: necessary here, then dependent and reserved in the two
// functions below. A null extension has type 0, so all three are false.
bool jbf2_extension_is_necessary(const JBF2Extension* extension) noexcept {
    return (jbf2_extension_type(extension) & 0x80000000U) != 0;
}

bool jbf2_extension_is_dependent(const JBF2Extension* extension) noexcept {
    return (jbf2_extension_type(extension) & 0x40000000U) != 0;
}

bool jbf2_extension_is_reserved(const JBF2Extension* extension) noexcept {
    return (jbf2_extension_type(extension) & 0x20000000U) != 0;
}
