/*
 * Holds one TIFF directory as an array of owned tag pointers and moves it between memory and a
 * storage. Reading follows the file's own order: entry count, entries, link to the next directory,
 * then the values. Writing takes the same path from wherever the storage stands. Both note where
 * the link field lies, because later patching depends on that position. A value that cannot be
 * read only marks its own tag, whereas a failed count, entry or link ends the read.
 */
#include "kel/src/core/QVTIFF/public/qvtiff_imagefiledirectory.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "kel/src/core/QVTIFF/public/qvtiff_tagfactory.h"
#include "kel/src/core/QVTIFF/source/qvtiff_storage_reach.h"

namespace {

constexpr unsigned short kMaxEntries = 1024;
constexpr unsigned short kHighestKnownType = 13;
// Tag number (2), type (2), count (4) and value or offset (4); skip_one() relies on this to step
// over entries without parsing them.
constexpr unsigned long long kEntrySize = 12;

// Out-of-line bytes of a tag, or 0 when inline or when the length wraps (the tag reports that).
unsigned long long out_of_line_bytes(const QVTIFF_Tag& tag) {
    // Widened before multiplying: 0x20000000 values of 8 bytes make 0x100000000, which would wrap
    // to 0 in 32 bits.
    const unsigned long long bytes =
        static_cast<unsigned long long>(tag.value_size()) * tag.count();
    if (!tag.value_is_offset() || bytes > std::numeric_limits<unsigned int>::max()) return 0;
    return bytes;
}

}  // namespace

// A step of 0 becomes 1, since expand_tags() would otherwise report success without adding a slot
// and push_tag() would write past the array.
QVTIFF_ImageFileDirectory::QVTIFF_ImageFileDirectory(unsigned long growth_step,
                                                     QVTIFF_Allocator* allocator)
    : QVTIFF_Base(allocator), growth_step_(growth_step == 0 ? 1 : growth_step) {}

QVTIFF_ImageFileDirectory::~QVTIFF_ImageFileDirectory() { destroy_tags(); }

// The storage must stand on the entry count. Each step starts where the one before stopped, so the
// link has to be read straight after the last entry. On failure the tags read so far stay in the
// directory until the next read, skip or destruction.
QVTIFF_Status QVTIFF_ImageFileDirectory::read(QVTIFF_ValueInputStorage& storage) {
    if (!storage.is_opened()) return QVTIFF_Status::kInvalid;
    init();
    unsigned short n = 0;
    QVTIFF_Status result = get_ntags(storage, n);
    if (result.succeeded()) result = read_tags(storage, n);
    if (result.succeeded()) result = read_next_link(storage);
    if (result.succeeded()) result = read_values(storage);
    return result;
}

QVTIFF_Status QVTIFF_ImageFileDirectory::get_ntags(QVTIFF_ValueInputStorage& storage,
                                                   unsigned short& n) {
    if (!storage.get_uint16(n)) return QVTIFF_Status::kStorageFailed;
    return n > kMaxEntries ? QVTIFF_Status::kTooManyEntries : QVTIFF_Status::kSuccess;
}

QVTIFF_Status QVTIFF_ImageFileDirectory::read_tags(QVTIFF_ValueInputStorage& storage,
                                                   unsigned short n) {
    for (unsigned short k = 0; k < n; ++k) {
        const QVTIFF_Status result = read_tag_entry(storage);
        if (!result.succeeded()) return result;
    }
    return QVTIFF_Status::kSuccess;
}

// An unknown type is no failure: the entry is kept with type 0 and a doubtful status, and reading
// goes on with the next one.
QVTIFF_Status QVTIFF_ImageFileDirectory::read_tag_entry(QVTIFF_ValueInputStorage& storage) {
    unsigned short number = 0;
    unsigned short type = 0;
    if (!storage.get_uint16(number) || !storage.get_uint16(type)) {
        return QVTIFF_Status::kStorageFailed;
    }
    const bool unrecognised = type < 1 || type > kHighestKnownType;
    if (unrecognised) type = 0;
    QVTIFF_TagFactory factory(given_allocator());
    QVTIFF_Tag* tag = factory.create(number, type);
    if (tag == nullptr) return QVTIFF_Status::kNoMemory;
    // Until push_tag() succeeds the tag belongs to this function, which must destroy it.
    // Afterwards the directory owns it, so the failing read below returns without destroying
    // anything.
    if (!push_tag(tag)) {
        tag->destroy();
        return QVTIFF_Status::kNoMemory;
    }
    const QVTIFF_Status result = tag->read(storage);
    if (!result.succeeded()) return result;
    if (unrecognised) tag->set_status(QVTIFF_Status::kDoubtfulTag);
    return QVTIFF_Status::kSuccess;
}

QVTIFF_Status QVTIFF_ImageFileDirectory::read_next_link(QVTIFF_ValueInputStorage& storage) {
    // Taken before the read moves the storage on; put_next_ifd_offset() seeks back to this
    // position.
    next_ifd_field_position_ = static_cast<unsigned int>(storage.tell());
    unsigned int next = 0;
    if (!storage.get_uint32(next)) return QVTIFF_Status::kStorageFailed;
    next_ifd_offset_ = next;
    return QVTIFF_Status::kSuccess;
}

QVTIFF_Status QVTIFF_ImageFileDirectory::read_values(QVTIFF_ValueInputStorage& storage) {
    // Values that together outgrow the storage are refused before their memory is taken, so a
    // small file cannot make the directory hold many times its size.
    unsigned long long out_of_line_total = 0;
    for (unsigned short k = 0; k < n_tags_; ++k) {
        QVTIFF_Tag* tag = tags_[k];
        const unsigned long long bytes = out_of_line_bytes(*tag);
        QVTIFF_Status result = QVTIFF_Status::kStorageTooShort;
        // A refused tag adds nothing to the total. With sizes 60, 50 and 30 the sums tested are 60
        // and 110, and if 110 is refused the third tag is tested with 90.
        if (bytes == 0 ||
            qvtiff_storage::reaches(storage, static_cast<long long>(out_of_line_total + bytes))) {
            out_of_line_total += bytes;
            result = tag->read_values(storage);
        }
        if (!result.succeeded()) tag->set_status(result);
    }
    return QVTIFF_Status::kSuccess;
}

// Drops the tags held, then follows n links from the directory the storage stands on. With n = 0
// the storage does not move. On success it stands on the entry count of the directory reached,
// ready for read().
QVTIFF_Status QVTIFF_ImageFileDirectory::skip(QVTIFF_ValueInputStorage& storage, unsigned int n) {
    if (!storage.is_opened()) return QVTIFF_Status::kInvalid;
    destroy_tags();
    next_ifd_offset_ = 0;
    for (unsigned int k = 0; k < n; ++k) {
        const QVTIFF_Status result = skip_one(storage);
        if (!result.succeeded()) return result;
    }
    return QVTIFF_Status::kSuccess;
}

QVTIFF_Status QVTIFF_ImageFileDirectory::skip_one(QVTIFF_ValueInputStorage& storage) {
    unsigned short n = 0;
    const QVTIFF_Status counted = get_ntags(storage, n);
    if (!counted.succeeded()) return counted;
    // For a directory at offset 8 with one entry, tell() is 10 after the count, so the link field
    // is at 10 + 12 = 22.
    const long long field = storage.tell() + static_cast<long long>(kEntrySize * n);
    if (storage.seek(field) != field) return QVTIFF_Status::kStorageFailed;
    const QVTIFF_Status linked = read_next_link(storage);
    if (!linked.succeeded()) return linked;
    // A link of 0 ends the chain, so there is no further directory to move to.
    if (next_ifd_offset_ == 0) return QVTIFF_Status::kInvalid;
    if (storage.seek(next_ifd_offset_) != next_ifd_offset_) return QVTIFF_Status::kStorageFailed;
    return QVTIFF_Status::kSuccess;
}

QVTIFF_Status QVTIFF_ImageFileDirectory::write(QVTIFF_ValueOutputStorage& storage) {
    if (!storage.is_opened()) return QVTIFF_Status::kInvalid;
    if (!storage.put_uint16(n_tags_)) return QVTIFF_Status::kStorageFailed;
    QVTIFF_Status result = write_tags(storage);
    if (!result.succeeded()) return result;
    next_ifd_field_position_ = static_cast<unsigned int>(storage.tell());
    if (!storage.put_uint32(next_ifd_offset_)) return QVTIFF_Status::kStorageFailed;
    result = write_values(storage);
    if (!result.succeeded()) return result;
    // Keeps whatever follows on an even offset: an empty directory begun at offset 1 takes 6
    // bytes, ends at 7 and gets one pad byte.
    if (storage.tell() % 2 != 0 && !storage.put(static_cast<unsigned char>(0))) {
        return QVTIFF_Status::kStorageFailed;
    }
    return QVTIFF_Status::kSuccess;
}

QVTIFF_Status QVTIFF_ImageFileDirectory::write_tags(QVTIFF_ValueOutputStorage& storage) {
    for (unsigned short k = 0; k < n_tags_; ++k) {
        const QVTIFF_Status result = tags_[k]->write(storage);
        if (!result.succeeded()) return result;
    }
    return QVTIFF_Status::kSuccess;
}

QVTIFF_Status QVTIFF_ImageFileDirectory::write_values(QVTIFF_ValueOutputStorage& storage) {
    for (unsigned short k = 0; k < n_tags_; ++k) {
        const QVTIFF_Status result = tags_[k]->write_values(storage);
        if (!result.succeeded()) return result;
    }
    return QVTIFF_Status::kSuccess;
}

// On true the directory owns the tag and will destroy it; on false it is still the caller's.
bool QVTIFF_ImageFileDirectory::push_tag(QVTIFF_Tag* tag) {
    // The entry count is 16 bits in the file.
    if (tag == nullptr || n_tags_ == std::numeric_limits<unsigned short>::max()) return false;
    if (n_tags_ == capacity_ && !expand_tags()) return false;
    // Looked up before the tag is stored, or it would find itself. A duplicate number is kept but
    // marked, and get_tag() goes on returning the earlier one.
    if (get_tag(tag->tag()) != nullptr) tag->set_status(QVTIFF_Status::kDoubtfulTag);
    tags_[n_tags_++] = tag;
    return true;
}

bool QVTIFF_ImageFileDirectory::expand_tags() {
    // Never more slots than a directory can count, whatever the growth step.
    constexpr unsigned long kMaxSlots = std::numeric_limits<unsigned short>::max();
    if (capacity_ >= kMaxSlots) return false;
    // Taking the minimum against the remaining room also keeps the sum from overflowing. At 65530
    // slots a step of 15 adds only 5.
    const unsigned long capacity = capacity_ + std::min(growth_step_, kMaxSlots - capacity_);
    auto* grown =
        static_cast<QVTIFF_Tag**>(QVTIFF_Calloc(allocator(), capacity * sizeof(QVTIFF_Tag*)));
    // The old array has not been touched yet, so a failed growth loses no tags.
    if (grown == nullptr) return false;
    // After destroy_tags() the old array is null, which memcpy must not be given even for zero
    // bytes.
    if (n_tags_ != 0) std::memcpy(grown, tags_, n_tags_ * sizeof(QVTIFF_Tag*));
    QVTIFF_Free(allocator(), tags_);
    tags_ = grown;
    capacity_ = capacity;
    return true;
}

QVTIFF_Tag* QVTIFF_ImageFileDirectory::get_tag(unsigned short tag) const {
    for (unsigned short k = 0; k < n_tags_; ++k) {
        if (tags_[k]->tag() == tag) return tags_[k];
    }
    return nullptr;
}

QVTIFF_Tag* QVTIFF_ImageFileDirectory::get_tag_at(unsigned long index) const {
    return index < n_tags_ ? tags_[index] : nullptr;
}

// Destroys only the first tag with this number, so pointers to it obtained earlier become invalid;
// a duplicate further on remains.
bool QVTIFF_ImageFileDirectory::erase_tag(unsigned short tag) {
    for (unsigned short k = 0; k < n_tags_; ++k) {
        if (tags_[k]->tag() != tag) continue;
        tags_[k]->destroy();
        // Closes the gap and keeps the order: erasing index 1 of 3 moves one pointer, erasing the
        // last moves none.
        std::memmove(tags_ + k, tags_ + k + 1, (n_tags_ - k - 1) * sizeof(QVTIFF_Tag*));
        tags_[--n_tags_] = nullptr;
        return true;
    }
    return false;
}

void QVTIFF_ImageFileDirectory::init() {
    destroy_tags();
    next_ifd_offset_ = 0;
}

// Leaves a null array with zero count and capacity, so the directory can be filled again or
// destroyed again.
void QVTIFF_ImageFileDirectory::destroy_tags() {
    for (unsigned short k = 0; k < n_tags_; ++k) tags_[k]->destroy();
    QVTIFF_Free(allocator(), tags_);
    tags_ = nullptr;
    n_tags_ = 0;
    capacity_ = 0;
}
