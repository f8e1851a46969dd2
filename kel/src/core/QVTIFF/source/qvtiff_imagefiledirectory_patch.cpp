// Patching a written directory, and the forms that take a plain storage and a byte order.
#include <new>
#include <type_traits>
#include <utility>

#include "kel/src/core/QVTIFF/public/qvtiff_imagefiledirectory.h"

namespace {

constexpr unsigned short kStripOffsets = 273;
constexpr unsigned short kStripByteCounts = 279;

// The enum can carry a cast value such as 0, so the order is checked before a storage is chosen
// from it.
bool is_byte_order(QVTIFF_ImageFileHeader::ByteOrder order) {
    return order == QVTIFF_ImageFileHeader::kLittleEndian ||
           order == QVTIFF_ImageFileHeader::kBigEndian;
}

// Builds the byte-order wrapper in memory from the given allocator and returns null when there is
// none. Any order other than big-endian yields the little-endian one, so callers check the order
// first. The result has to go back through destroy_value_storage().
template <class Made, class Little, class Big, class Plain>
Made* make_value_storage(QVTIFF_Allocator* allocator, Plain& storage,
                         QVTIFF_ImageFileHeader::ByteOrder order) {
    // The block is sized for Little but may hold Big, so the two must not differ in size.
    static_assert(sizeof(Little) == sizeof(Big));
    void* memory = QVTIFF_Alloc(allocator, sizeof(Little));
    if (memory == nullptr) return nullptr;
    if (order == QVTIFF_ImageFileHeader::kBigEndian) return new (memory) Big(storage);
    return new (memory) Little(storage);
}

template <class Storage>
void destroy_value_storage(QVTIFF_Allocator* allocator, Storage* storage) {
    // Placement new needs this explicit destructor call, and the memory must return to the
    // allocator it came from; a plain delete would do neither properly.
    storage->~Storage();
    QVTIFF_Free(allocator, storage);
}

// Writes value as 32 bits at position, then goes back to where the storage stood.
bool patch_uint32(QVTIFF_ValueOutputStorage& storage, long long position, unsigned int value) {
    const long long saved = storage.tell();
    const bool placed = storage.seek(position) == position;
    // If the seek did not land on the position nothing is written, so no other bytes get
    // overwritten.
    const bool written = placed && storage.put_uint32(value);
    // Done even when the write failed, so that the caller can go on appending where it was.
    const bool back = storage.seek(saved) == saved;
    return written && back;
}

}  // namespace

// A null result comes with the reason in status(): kInvalid for an unknown order, kNoMemory for a
// failed allocation. Otherwise the caller owns the wrapper.
QVTIFF_ValueInputStorage* QVTIFF_ImageFileDirectory::create_value_input_storage(
    QVTIFF_InputStorage& storage, QVTIFF_ImageFileHeader::ByteOrder order) {
    if (!is_byte_order(order)) {
        set_status(QVTIFF_Status::kInvalid);
        return nullptr;
    }
    QVTIFF_ValueInputStorage* made =
        make_value_storage<QVTIFF_ValueInputStorage, QVTIFF_LittleEndianValueInputStorage,
                           QVTIFF_BigEndianValueInputStorage>(allocator(), storage, order);
    if (made == nullptr) set_status(QVTIFF_Status::kNoMemory);
    return made;
}

QVTIFF_ValueOutputStorage* QVTIFF_ImageFileDirectory::create_value_output_storage(
    QVTIFF_OutputStorage& storage, QVTIFF_ImageFileHeader::ByteOrder order) {
    if (!is_byte_order(order)) {
        set_status(QVTIFF_Status::kInvalid);
        return nullptr;
    }
    QVTIFF_ValueOutputStorage* made =
        make_value_storage<QVTIFF_ValueOutputStorage, QVTIFF_LittleEndianValueOutputStorage,
                           QVTIFF_BigEndianValueOutputStorage>(allocator(), storage, order);
    if (made == nullptr) set_status(QVTIFF_Status::kNoMemory);
    return made;
}

QVTIFF_Status QVTIFF_ImageFileDirectory::read(QVTIFF_InputStorage& storage,
                                              QVTIFF_ImageFileHeader::ByteOrder order) {
    QVTIFF_ValueInputStorage* values = create_value_input_storage(storage, order);
    if (values == nullptr) return status();
    const QVTIFF_Status result = read(*values);
    destroy_value_storage(allocator(), values);
    return result;
}

// Wraps the plain storage for the given order, runs the operation on it and destroys the wrapper
// before returning. Since the return type is deduced, this definition has to stay above the
// methods that call it.
template <class Operation>
auto QVTIFF_ImageFileDirectory::with_output_storage(QVTIFF_OutputStorage& storage,
                                                    QVTIFF_ImageFileHeader::ByteOrder order,
                                                    Operation operation) {
    using Result = decltype(operation(std::declval<QVTIFF_ValueOutputStorage&>()));
    QVTIFF_ValueOutputStorage* values = create_value_output_storage(storage, order);
    if (values == nullptr) {
        // Operations return either bool or QVTIFF_Status. With bool the caller finds the reason in
        // status(); otherwise that status is itself the result.
        if constexpr (std::is_same_v<Result, bool>) {
            return false;
        } else {
            return Result(status());
        }
    }
    const Result result = operation(*values);
    destroy_value_storage(allocator(), values);
    return result;
}

QVTIFF_Status QVTIFF_ImageFileDirectory::write(QVTIFF_OutputStorage& storage,
                                               QVTIFF_ImageFileHeader::ByteOrder order) {
    // The lambda receives a value storage, so the inner call picks the one-argument write() and
    // does not recurse.
    return with_output_storage(storage, order,
                               [this](QVTIFF_ValueOutputStorage& values) { return write(values); });
}

bool QVTIFF_ImageFileDirectory::put_next_ifd_offset(QVTIFF_OutputStorage& storage,
                                                    unsigned int offset,
                                                    QVTIFF_ImageFileHeader::ByteOrder order) {
    return with_output_storage(storage, order, [&](QVTIFF_ValueOutputStorage& values) {
        return put_next_ifd_offset(values, offset);
    });
}

bool QVTIFF_ImageFileDirectory::put_strip_offset(QVTIFF_OutputStorage& storage, unsigned long index,
                                                 unsigned int value,
                                                 QVTIFF_ImageFileHeader::ByteOrder order) {
    return with_output_storage(storage, order, [&](QVTIFF_ValueOutputStorage& values) {
        return put_strip_offset(values, index, value);
    });
}

bool QVTIFF_ImageFileDirectory::put_strip_byte_count(QVTIFF_OutputStorage& storage,
                                                     unsigned long index, unsigned int value,
                                                     QVTIFF_ImageFileHeader::ByteOrder order) {
    return with_output_storage(storage, order, [&](QVTIFF_ValueOutputStorage& values) {
        return put_strip_byte_count(values, index, value);
    });
}

bool QVTIFF_ImageFileDirectory::put_next_ifd_offset(QVTIFF_ValueOutputStorage& storage,
                                                    unsigned int offset) {
    // The link field comes after the 2-byte count, so even a directory at offset 0 has it at 2 or
    // later. That leaves 0 free to mean that the directory has been neither read nor written.
    if (next_ifd_field_position_ == 0) {
        set_status(QVTIFF_Status::kNotPlaced);
        return false;
    }
    const bool patched = patch_uint32(storage, next_ifd_field_position_, offset);
    // Kept in memory as well, so next_ifd_offset() and a later write() use the new link.
    next_ifd_offset_ = offset;
    return patched;
}

bool QVTIFF_ImageFileDirectory::put_strip_offset(QVTIFF_ValueOutputStorage& storage,
                                                 unsigned long index, unsigned int value) {
    return put_array_value(storage, kStripOffsets, index, value);
}

bool QVTIFF_ImageFileDirectory::put_strip_byte_count(QVTIFF_ValueOutputStorage& storage,
                                                     unsigned long index, unsigned int value) {
    return put_array_value(storage, kStripByteCounts, index, value);
}

// Overwrites one element of a tag's array in the storage. The tag in memory is not changed. A
// false with kNotPlaced or kInvalid in status() means nothing was written; a failed patch sets no
// status here.
bool QVTIFF_ImageFileDirectory::put_array_value(QVTIFF_ValueOutputStorage& storage,
                                                unsigned short tag, unsigned long index,
                                                unsigned int value) {
    if (next_ifd_field_position_ == 0) {
        set_status(QVTIFF_Status::kNotPlaced);
        return false;
    }
    const QVTIFF_Tag* found = get_tag(tag);
    // Elements are patched as 32 bits at 4-byte steps, which only fits a LONG array.
    if (!storage.is_opened() || found == nullptr || index >= found->count() ||
        found->value_size() != 4) {
        set_status(QVTIFF_Status::kInvalid);
        return false;
    }
    // Inline values sit 8 bytes into the entry, after number, type and count. In a directory at
    // offset 0 with two entries and three offsets stored from 30 on, index 2 is patched at 30 + 8
    // = 38; a single inline count in the second entry, at 14, is patched at 22.
    const long long base =
        found->value_is_offset() ? found->values_offset() : found->entry_offset() + 8LL;
    return patch_uint32(storage, base + 4LL * static_cast<long long>(index), value);
}
