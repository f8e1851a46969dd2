/*
 * Wraps a QVTIFF_ImageFileDirectory so that a TIFF directory can be loaded, saved and changed
 * through the program's own storages, manager and status codes. load() and save() pass the storage
 * through an adapter and a value reader or writer for the byte order, and remember that order once
 * they succeed. The put_ methods that take a storage rely on it to change a directory already in
 * the file, then return the storage to its earlier position. skip() stands apart: it walks the
 * chain of directories in the file without touching the loaded one. Both owned objects may be
 * missing after a failed allocation, so methods check for them before use.
 */
#include "kel/src/core/tiff/public/kel_tiffimagefiledirectory.h"

#include <new>

#include "kel/src/core/QVTIFF/public/qvtiff_imagefiledirectory.h"
#include "kel/src/core/tiff/source/kel_qvtiffclasses.h"
#include "kel/src/core/tiff/source/kel_tifftagvaluesetter.h"
#include "kel/src/framework/io/public/kel_datainput.h"
#include "kel/src/framework/io/public/kel_dataoutput.h"

namespace kel {

namespace {

constexpr unsigned long kTagGrowthStep = 15;
// Offsets with the top bit set are refused, so 0x7FFFFFFF is the largest one that
// next_ifd_offset() passes on.
constexpr unsigned int kFirstInvalidOffset = 0x80000000u;
constexpr unsigned short kStripOffsets = 273;
// An entry has 2 bytes of tag, 2 of type, 4 of count and 4 of value or offset.
constexpr unsigned long long kEntryBytes = 12;
// The value field of an entry follows its tag, type and count.
constexpr unsigned int kValueFieldOffset = 8;

// The value reader lives on the stack for the length of the call only, so the operation must not
// keep a reference to it.
template <class Operation>
QVTIFF_Status with_value_input(QVTIFF_InputStorage& storage,
                               KEL_TIFFImageFileHeader::EndianType order, Operation&& operation) {
    if (order == KEL_TIFFImageFileHeader::little_endian) {
        QVTIFF_LittleEndianValueInputStorage values(storage);
        return operation(values);
    }
    QVTIFF_BigEndianValueInputStorage values(storage);
    return operation(values);
}

// The return type is deduced because save() passes an operation that gives a QVTIFF_Status while
// the patches need a result usable as bool. Both byte orders must give the same type.
template <class Operation>
auto with_value_output(QVTIFF_OutputStorage& storage, KEL_TIFFImageFileHeader::EndianType order,
                       Operation&& operation) {
    if (order == KEL_TIFFImageFileHeader::little_endian) {
        QVTIFF_LittleEndianValueOutputStorage values(storage);
        return operation(values);
    }
    QVTIFF_BigEndianValueOutputStorage values(storage);
    return operation(values);
}

// Moves to an absolute position; true only when the storage got there (the storages cut a
// move at their end and still report success).
template <class Storage>
bool move_exactly(Storage& storage, long long position) {
    return storage.move_from_begin(position) && storage.position() == position;
}

}  // namespace

KEL_TIFFImageFileDirectory::KEL_TIFFImageFileDirectory(KEL_Manager& manager)
    : KEL_Utility(manager) {
    // The constructor cannot return a failure, so one is left visible as a null pointer. The
    // directory is given the allocator, which is why it is created second and not at all when the
    // allocator is missing.
    if (void* memory = manager.allocate(sizeof(KEL_QVTIFFAllocator))) {
        allocator_ = ::new (memory) KEL_QVTIFFAllocator(manager);
    }
    if (allocator_ == nullptr) return;
    if (void* memory = manager.allocate(sizeof(QVTIFF_ImageFileDirectory))) {
        directory_ = ::new (memory) QVTIFF_ImageFileDirectory(kTagGrowthStep, allocator_);
    }
}

KEL_TIFFImageFileDirectory::~KEL_TIFFImageFileDirectory() {
    kel_destroy(walk_input_);
    if (directory_ != nullptr) {
        // The directory goes before the allocator it was built with. The other way round, its
        // destructor could release memory through an object that no longer exists.
        directory_->~QVTIFF_ImageFileDirectory();
        manager().deallocate(directory_);
    }
    if (allocator_ != nullptr) {
        allocator_->~KEL_QVTIFFAllocator();
        manager().deallocate(allocator_);
    }
}

KEL_TIFFImageFileDirectory* KEL_TIFFImageFileDirectory::create(KEL_Manager& manager) {
    return kel_construct<KEL_TIFFImageFileDirectory>(manager);
}

bool KEL_TIFFImageFileDirectory::load(KEL_InputStorage* storage, unsigned int offset,
                                      EndianType order, unsigned int skip_count) {
    if (storage == nullptr || storage->closed()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_TIFFImageFileDirectory::load()", __FILE__,
                         __LINE__);
        return false;
    }
    if (!is_ready()) {
        return report_missing("KEL_TIFFImageFileDirectory::::load()", __LINE__);
    }
    KEL_QVTIFFInputStorage input(allocator_, *storage);
    // A plain move is not enough. For an offset of 200 in a storage of 100 bytes it stops at 100
    // and still reports success, and the directory would then be read from the wrong place.
    if (!move_exactly(*storage, offset)) {
        manager().status(KEL_ERROR_IO_ERROR, "KEL_TIFFImageFileDirectory::load()", __FILE__,
                         __LINE__);
        return false;
    }
    const QVTIFF_Status result =
        with_value_input(input, order, [&](QVTIFF_ValueInputStorage& values) {
            // skip_count directories are passed over, counted from the one at offset, and the next
            // is read: 0 loads the directory at offset itself and 1 the one after it. The read is
            // not tried when the skip failed.
            QVTIFF_Status step = directory_->skip(values, skip_count);
            if (step.succeeded()) step = directory_->read(values);
            return step;
        });
    if (!result.succeeded()) {
        KEL_QVTIFFStatus(manager(), result).report("KEL_TIFFImageFileDirectory::load()");
        return false;
    }
    // The order is stored only after a successful read, because later patches write with it and
    // must match the bytes in the file.
    endian_ = order;
    return true;
}

// Writes at the storage's current position, so the caller has to move there first. On success the
// order becomes the one that later patches use.
bool KEL_TIFFImageFileDirectory::save(KEL_OutputStorage* storage, EndianType order) {
    if (storage == nullptr || storage->closed()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_TIFFImageFileDirectory::save()", __FILE__,
                         __LINE__);
        return false;
    }
    if (!is_ready()) {
        return report_missing("KEL_TIFFImageFileDirectory::::save()", __LINE__);
    }
    KEL_QVTIFFOutputStorage output(allocator_, *storage);
    const QVTIFF_Status result = with_value_output(
        output, order,
        [&](QVTIFF_ValueOutputStorage& values) { return directory_->write(values); });
    if (!result.succeeded()) {
        KEL_QVTIFFStatus(manager(), result).report("KEL_TIFFImageFileDirectory::save()");
        return false;
    }
    endian_ = order;
    return true;
}

// Returns the offset of the following directory and leaves the storage there. The result is 0 for
// the last directory as well as for a failure, so a caller that has to tell them apart needs the
// manager's status.
unsigned int KEL_TIFFImageFileDirectory::skip(KEL_InputStorage* storage, unsigned int offset,
                                              EndianType order) {
    const auto fail = [&] {
        manager().status(KEL_ERROR_INVALID_DATA, "KEL_TIFFImageFileDirectory::skip()", __FILE__,
                         __LINE__);
        return 0u;
    };
    if (storage == nullptr || storage->closed() || !move_exactly(*storage, offset)) return fail();
    KEL_DataInput<KEL_InputStorage>* input = walk_input(storage, order);
    if (input == nullptr) return 0;
    unsigned short entries = 0;
    unsigned int next = 0;
    // The reader's own result is taken as it stands: a short read is this directory's failure.
    bool walked = input->read_binary(&entries, sizeof entries);
    // The entries lie between the 2-byte count and the 4-byte offset of the next directory. Ten of
    // them are 120 bytes to pass over.
    const long long entry_bytes = static_cast<long long>(kEntryBytes * entries);
    // move() gives the distance really covered. Comparing it catches a storage that ends within
    // the entries, which would otherwise look like a successful move.
    walked = walked && input->move(entry_bytes) == entry_bytes;
    walked = walked && input->read_binary(&next, sizeof next);
    if (!walked || !move_exactly(*storage, next)) return fail();
    return next;
}

KEL_DataInput<KEL_InputStorage>* KEL_TIFFImageFileDirectory::walk_input(KEL_InputStorage* storage,
                                                                        EndianType order) {
    // The reader is kept between calls, so walking a long chain creates it once. A different
    // storage or byte order makes it useless and leads to a new one.
    if (walk_input_ != nullptr && walk_storage_ == storage && walk_order_ == order) {
        return walk_input_;
    }
    kel_destroy(walk_input_);
    walk_input_ =
        KEL_DataInput<KEL_InputStorage>::create(manager(), KEL_Pointer<KEL_InputStorage>(storage),
                                                KEL_TIFFImageFileHeader::kel_endian(order));
    // The storage is remembered only together with a reader that exists, so a failed creation
    // leaves no stale pairing.
    walk_storage_ = walk_input_ != nullptr ? storage : nullptr;
    walk_order_ = order;
    return walk_input_;
}

unsigned int KEL_TIFFImageFileDirectory::next_ifd_offset() const {
    if (directory_ == nullptr) return 0;
    const unsigned int next = directory_->next_ifd_offset();
    if (next >= kFirstInvalidOffset) {
        manager().status(KEL_ERROR_INVALID_DATA,
                         "KEL_TIFFImageFileDirectory::next_ifd_offset() - invalid offset", __FILE__,
                         __LINE__);
        return 0;
    }
    return next;
}

unsigned int KEL_TIFFImageFileDirectory::n_strips() const {
    const QVTIFF_Tag* tag = directory_ != nullptr ? directory_->get_tag(kStripOffsets) : nullptr;
    // The count of the strip offset tag is the number of strips. Without the tag or the directory
    // the result is 0.
    return tag != nullptr ? tag->count() : 0;
}

void KEL_TIFFImageFileDirectory::init() {
    if (directory_ != nullptr) directory_->init();
}

// Returns false in every case so that callers can report and leave in one statement. They pass
// their own line, which makes the status point at them and not at this helper.
bool KEL_TIFFImageFileDirectory::report_missing(const char* text, unsigned int line) const {
    manager().status(KEL_ERROR_INVALID_OPERATION, text, __FILE__, line);
    return false;
}

template <class Patch>
bool KEL_TIFFImageFileDirectory::patch(KEL_OutputStorage& storage, const char* text,
                                       unsigned int line, Patch&& operation) {
    if (directory_ == nullptr) return report_missing(text, line);
    // The position is saved before the patch and restored whether or not it worked, so a caller in
    // the middle of writing strips can go on where it was.
    const long long saved = storage.position();
    KEL_QVTIFFOutputStorage output(allocator_, storage);
    // endian_ is the order of the last successful load or save. A patch in another order would
    // store the bytes of the number reversed within the file.
    const bool patched = with_value_output(output, endian_, operation);
    move_exactly(storage, saved);
    if (!patched) {
        manager().status(KEL_ERROR_IO_ERROR, text, __FILE__, line);
    }
    return patched;
}

bool KEL_TIFFImageFileDirectory::put_next_ifd_offset(KEL_OutputStorage& storage,
                                                     unsigned int offset) {
    return patch(storage, "KEL_TIFFImageFileDirectory::put_next_ifd_offset()", __LINE__,
                 [&](QVTIFF_ValueOutputStorage& values) {
                     // The directory needs no check here, since patch() has already returned when
                     // it is missing and runs the operation only afterwards.
                     return directory_->put_next_ifd_offset(values, offset);
                 });
}

bool KEL_TIFFImageFileDirectory::put_strip_offset(KEL_OutputStorage& storage, unsigned int index,
                                                  unsigned int offset) {
    return patch(storage, "KEL_TIFFImageFileDirectory::put_strip_offset()", __LINE__,
                 [&](QVTIFF_ValueOutputStorage& values) {
                     return directory_->put_strip_offset(values, index, offset);
                 });
}

bool KEL_TIFFImageFileDirectory::put_strip_byte_count(KEL_OutputStorage& storage,
                                                      unsigned int index, unsigned int count) {
    return patch(storage, "KEL_TIFFImageFileDirectory::put_strip_byte_count()", __LINE__,
                 [&](QVTIFF_ValueOutputStorage& values) {
                     return directory_->put_strip_byte_count(values, index, count);
                 });
}

bool KEL_TIFFImageFileDirectory::put_value(KEL_OutputStorage& storage, int tag,
                                           unsigned int value) {
    // The range is checked before the cast to 16 bits. Without that, 65792 would turn into 256 and
    // the image width would be patched instead of nothing.
    const QVTIFF_Tag* entry = directory_ != nullptr && tag >= 0 && tag <= 0xFFFF
                                  ? directory_->get_tag(static_cast<unsigned short>(tag))
                                  : nullptr;
    // An entry never written has no place in the file yet: the header holds offset 0.
    if (entry == nullptr || entry->entry_offset() == 0) {
        return report_missing("KEL_TIFFImageFileDirectory::put_value()", __LINE__);
    }
    auto* output = KEL_DataOutput<KEL_OutputStorage>::create(
        manager(), KEL_Pointer<KEL_OutputStorage>(&storage),
        KEL_TIFFImageFileHeader::kel_endian(endian_));
    if (output == nullptr) return false;
    const long long saved = storage.position();
    // In a directory at offset 32 the first entry follows the 2-byte count at 34, so its value
    // field is at 42. The four bytes there are replaced directly in the file, and the entry in
    // memory keeps its old value.
    bool written = move_exactly(storage, entry->entry_offset() + kValueFieldOffset);
    written = written && output->write_binary(&value, sizeof value);
    // The writer was created for this one call and is destroyed on success and failure alike,
    // before the position is restored.
    output->destroy();
    move_exactly(storage, saved);
    if (!written) {
        manager().status(KEL_ERROR_IO_ERROR, "KEL_TIFFImageFileDirectory::put_value()", __FILE__,
                         __LINE__);
    }
    return written;
}

bool KEL_TIFFImageFileDirectory::get_tag(unsigned short tag, unsigned short& type,
                                         unsigned int& count, const void*& values,
                                         unsigned int& value_position) const {
    if (directory_ == nullptr) {
        return report_missing("KEL_TIFFImageFileDirectory::get_tag()", __LINE__);
    }
    const QVTIFF_Tag* entry = directory_->get_tag(tag);
    // A missing tag returns false without setting a status, so the method can be used to ask
    // whether a tag exists. The output arguments are then left unchanged. Only a missing directory
    // is reported as an error.
    if (entry == nullptr) return false;
    type = entry->type();
    count = entry->count();
    values = entry->values_address();
    value_position = entry->entry_offset() + kValueFieldOffset;
    return true;
}

bool KEL_TIFFImageFileDirectory::put_tag(unsigned short tag, unsigned int value) {
    if (!is_ready()) return report_missing("KEL_TIFFImageFileDirectory::put_tag()", __LINE__);
    // The old entry is erased first so that the new value replaces it and does not become a second
    // entry with the same number. If the push then fails, the old value is already gone.
    directory_->erase_tag(tag);
    return KEL_TIFFTagValueSetter<unsigned int>(manager(), *directory_).push_value(tag, 4, value);
}

bool KEL_TIFFImageFileDirectory::put_tag(unsigned short tag, unsigned char value) {
    if (!is_ready()) return report_missing("KEL_TIFFImageFileDirectory::put_tag()", __LINE__);
    directory_->erase_tag(tag);
    // Type 1 is BYTE, matching the one-byte argument. The overload is picked by the argument's C++
    // type, so a plain int literal does not choose between this and the LONG version: the caller
    // has to pass the exact type.
    return KEL_TIFFTagValueSetter<unsigned char>(manager(), *directory_).push_value(tag, 1, value);
}

bool KEL_TIFFImageFileDirectory::put_tag(unsigned short tag,
                                         const KEL_Vector<unsigned short>& values) {
    if (!is_ready()) return report_missing("KEL_TIFFImageFileDirectory::put_tag()", __LINE__);
    directory_->erase_tag(tag);
    // Type 3 is SHORT. The list is passed on even when it is empty, unlike in attributes_to_ifd(),
    // where empty lists are filtered out before the setter is reached.
    return KEL_TIFFTagValueSetter<unsigned short>(manager(), *directory_)
        .push_values(tag, 3, values);
}

}  // namespace kel
