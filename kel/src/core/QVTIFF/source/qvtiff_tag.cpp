/*
 * Holds the untyped half of a TIFF directory entry: its place in the file, its count, and the
 * memory for its values. Values of up to four bytes live in the inline area, while larger ones
 * live in allocated memory and the same area holds their file offset. Reading or writing goes in
 * two steps, first the entry and then the values, because the second step finds the value field
 * from the entry offset recorded by the first. The typed code moves the elements between the begin
 * and end calls.
 */
#include "kel/src/core/QVTIFF/public/qvtiff_tag.h"

#include <cstring>

#include "kel/src/core/QVTIFF/source/qvtiff_storage_reach.h"

void QVTIFF_Tag::destroy() {
    // The tag's memory came from the allocator it was given; the built-in default one dies with
    // the tag, so a stand-in of the same kind frees it.
    QVTIFF_Allocator* given = given_allocator();
    QVTIFF_DefaultAllocator fallback;
    // The owner is chosen before the destructor runs, since the tag's own record of its allocator
    // must not be read afterwards.
    QVTIFF_Allocator* owner = given != nullptr ? given : &fallback;
    this->~QVTIFF_Tag();
    QVTIFF_Free(owner, this);
}

// Two 16-bit values take exactly 4 bytes and stay inline; three take 6 and need an offset.
bool QVTIFF_Tag::value_is_offset() const { return value_total_size() > 4; }

unsigned int QVTIFF_Tag::value_total_size() const { return value_size() * count_; }

QVTIFF_TagInternal::~QVTIFF_TagInternal() { release_values_address(); }

QVTIFF_Status QVTIFF_TagInternal::read(QVTIFF_ValueInputStorage& storage) {
    if (!storage.is_opened()) return QVTIFF_Status::kInvalid;
    // The caller has already consumed the 2-byte tag and 2-byte type, so the entry starts 4 bytes
    // back.
    entry_offset_ = static_cast<unsigned int>(storage.tell() - 4);
    unsigned int count = 0;
    if (!storage.get_uint32(count)) return QVTIFF_Status::kStorageFailed;
    // Old values must be released before the inline area is refilled; until the values are read,
    // values_ stays null.
    release_values_address();
    count_ = count;
    if (value_is_offset()) {
        unsigned int offset = 0;
        if (!storage.get_uint32(offset)) return QVTIFF_Status::kStorageFailed;
        set_values_offset(offset);
    } else if (storage.read(inline_area_, 4) < 4) {
        return QVTIFF_Status::kStorageFailed;
    }
    return QVTIFF_Status::kSuccess;
}

QVTIFF_Status QVTIFF_TagInternal::write(QVTIFF_ValueOutputStorage& storage) {
    if (!storage.is_opened()) return QVTIFF_Status::kInvalid;
    entry_offset_ = static_cast<unsigned int>(storage.tell());
    const bool number = storage.put_uint16(tag());
    const bool type_written = storage.put_uint16(type());
    const bool count = storage.put_uint32(count_);
    // The value field is a placeholder for now; begin_values_write comes back to it with either
    // the values or their offset.
    const bool field = storage.put_uint32(0);
    return number && type_written && count && field ? QVTIFF_Status::kSuccess
                                                    : QVTIFF_Status::kStorageFailed;
}

// Drops the old values and makes room for count new ones. On allocation failure the new count
// stays while values_ is null, a state that get_converted and write_values check for.
bool QVTIFF_TagInternal::assign_values_address(unsigned int count) {
    release_values_address();
    count_ = count;
    if (!value_is_offset()) {
        values_ = inline_area_;
        return true;
    }
    values_ = QVTIFF_Alloc(allocator(), value_total_size());
    return values_ != nullptr;
}

void QVTIFF_TagInternal::release_values_address() {
    // The inline area is part of the tag itself and must not reach the allocator.
    if (values_ != inline_area_) QVTIFF_Free(allocator(), values_);
    values_ = nullptr;
}

QVTIFF_Status QVTIFF_TagInternal::begin_values_read(QVTIFF_ValueInputStorage& storage) {
    const unsigned int total = value_total_size();
    // The 32-bit product can wrap: 536870913 elements of 8 bytes give a total of 8, and 8 / 8 is
    // 1, not the count.
    if (total / value_size() != count_) return QVTIFF_Status::kLengthWraps;
    if (!qvtiff_storage::reaches(storage, total)) return QVTIFF_Status::kStorageTooShort;
    const bool out_of_line = value_is_offset();
    // The value field follows 2 bytes of tag, 2 of type and 4 of count, hence 8 bytes into the
    // entry.
    const long long start = out_of_line ? values_offset() : entry_offset_ + 8LL;
    // Values running past the end are refused before their memory is taken.
    if (out_of_line && !qvtiff_storage::reaches(storage, start + total)) {
        return QVTIFF_Status::kStorageFailed;
    }
    if (!assign_values_address(count_)) return QVTIFF_Status::kNoMemory;
    if (storage.seek(start) != start) return QVTIFF_Status::kStorageFailed;
    return QVTIFF_Status::kSuccess;
}

// Places the storage where the elements go; the entry must already be written. For inline values,
// resume gets the position to return to; for out-of-line ones it is -1, because writing them
// already leaves the storage just after the last value.
QVTIFF_Status QVTIFF_TagInternal::begin_values_write(QVTIFF_ValueOutputStorage& storage,
                                                     long long& resume) {
    long long end = storage.tell();
    const long long field = entry_offset_ + 8LL;
    resume = end;
    if (!value_is_offset()) {
        return storage.seek(field) == field ? QVTIFF_Status::kSuccess
                                            : QVTIFF_Status::kStorageFailed;
    }
    resume = -1;
    // TIFF wants value offsets on even positions: an end of 121 gets one zero byte and the values
    // start at 122.
    if (end % 2 != 0) {
        if (!storage.put(static_cast<unsigned char>(0))) return QVTIFF_Status::kStorageFailed;
        ++end;
    }
    // The offset can only be filled in now that the padded end is known; the storage then goes
    // back there for the values.
    if (storage.seek(field) != field) return QVTIFF_Status::kStorageFailed;
    set_values_offset(static_cast<unsigned int>(end));
    if (!storage.put_uint32(static_cast<unsigned int>(end))) return QVTIFF_Status::kStorageFailed;
    if (storage.seek(end) != end) return QVTIFF_Status::kStorageFailed;
    return QVTIFF_Status::kSuccess;
}

QVTIFF_Status QVTIFF_TagInternal::end_values_write(QVTIFF_ValueOutputStorage& storage,
                                                   long long resume) {
    if (resume >= 0 && storage.seek(resume) != resume) return QVTIFF_Status::kStorageFailed;
    return QVTIFF_Status::kSuccess;
}

// The offset is kept in host order in raw bytes, so it is copied out rather than read through a
// cast pointer.
unsigned int QVTIFF_Tag::values_offset() const {
    unsigned int offset = 0;
    std::memcpy(&offset, inline_area_, sizeof offset);
    return offset;
}

void QVTIFF_Tag::set_values_offset(unsigned int offset) {
    std::memcpy(inline_area_, &offset, sizeof offset);
}
