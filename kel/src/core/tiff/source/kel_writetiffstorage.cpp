/*
 * Writes the framing of a multi-page TIFF file around strip data that callers write themselves.
 * The file header comes first, since it fixes the byte order in which directories are saved. One
 * directory object serves the pages, and the storage passes it the position and length of a strip
 * as that strip opens and closes, and the position of a further page as it starts. The strip
 * index, start and open flag link these calls. Positions must fit the 32-bit offsets of the
 * format, and a failure is reported as a status on the manager with a false return.
 */
#include "kel/src/core/tiff/public/kel_writetiffstorage.h"

#include "kel/src/core/QVTIFF/public/qvtiff_imagefileheader.h"
#include "kel/src/core/tiff/public/kel_tiffimagefiledirectory.h"
#include "kel/src/core/tiff/source/kel_qvtiffclasses.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_bytearrayoutputstorage.h"
#include "kel/src/framework/io/public/kel_fileoutputstorage.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

namespace {

// The largest value an unsigned 32-bit file offset can hold: position 4294967295 is accepted,
// 4294967296 is refused.
constexpr long long largest_file_offset = 0xFFFFFFFFLL;

}  // namespace

// Creating the directory can fail and a constructor cannot return that, so page_directory may be
// null here; usable() tests it before the writing methods touch it.
KEL_WriteTIFFStorage::KEL_WriteTIFFStorage(KEL_Manager& manager)
    : KEL_WriteMultiPageStorage(manager),
      page_directory(KEL_TIFFImageFileDirectory::create(manager)) {}

KEL_WriteTIFFStorage::~KEL_WriteTIFFStorage() { kel_destroy(page_directory); }

// The file storage is made here and no caller sees it, so it is passed on as owned (true).
KEL_WriteTIFFStorage* KEL_WriteTIFFStorage::create(KEL_Manager& manager, const char* path) {
    KEL_FileOutputStorage* file = KEL_FileOutputStorage::create(manager, path);
    return file == nullptr ? nullptr : create(manager, file, true);
}

KEL_WriteTIFFStorage* KEL_WriteTIFFStorage::create(KEL_Manager& manager, unsigned char* data,
                                                   long size) {
    KEL_ByteArrayOutputStorage* bytes = KEL_ByteArrayOutputStorage::create(manager, data, size);
    return bytes == nullptr ? nullptr : create(manager, bytes, true);
}

// The caller's storage is passed as not owned, so it stays the caller's to destroy, also when
// creation fails.
KEL_WriteTIFFStorage* KEL_WriteTIFFStorage::create(KEL_Manager& manager,
                                                   KEL_OutputStorage* storage) {
    return storage == nullptr ? nullptr : create(manager, storage, false);
}

KEL_WriteTIFFStorage* KEL_WriteTIFFStorage::create(KEL_Manager& manager, KEL_OutputStorage* storage,
                                                   bool own) {
    KEL_WriteTIFFStorage* made =
        KEL_ObjectCreator<KEL_WriteTIFFStorage>::create(manager, storage, own);
    // No object exists to take over an owned storage, so it is destroyed here or it would leak.
    if (made == nullptr && own && storage != nullptr) {
        storage->destroy();
    }
    return made;
}

// The caller passes its own name, line and error code, so the status points at the public method
// that was called and not at this helper.
bool KEL_WriteTIFFStorage::usable(const char* text, unsigned int line, unsigned int code) const {
    if (page_directory != nullptr && !closed()) {
        return true;
    }
    manager().status(code, text, __FILE__, line);
    return false;
}

// Converts the current position to a 32-bit offset. On failure, offset keeps its old value and a
// status is set.
bool KEL_WriteTIFFStorage::file_position(unsigned int& offset, const char* text,
                                         unsigned int line) const {
    const long long at = position();
    if (at < 0 || at > largest_file_offset) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, text, __FILE__, line);
        return false;
    }
    offset = static_cast<unsigned int>(at);
    return true;
}

bool KEL_WriteTIFFStorage::write_ifh(EndianType order) {
    static const char* const text = "KEL_WriteTIFFStorage::write_ifh";
    if (!usable(text, __LINE__, KEL_ERROR_INVALID_OPERATION)) {
        return false;
    }
    KEL_QVTIFFAllocator allocator(manager());
    KEL_QVTIFFOutputStorage output(&allocator, *this);
    QVTIFF_ImageFileHeader header;
    const QVTIFF_Status result =
        header.write(output, order == KEL_TIFFImageFileHeader::little_endian
                                 ? QVTIFF_ImageFileHeader::kLittleEndian
                                 : QVTIFF_ImageFileHeader::kBigEndian);
    if (!result.succeeded()) {
        KEL_QVTIFFStatus(manager(), result)
            .report("KEL_WriteTIFFStorage::write_ifh() - failure in writing IFH.");
        return false;
    }
    // Recorded only once the header is written, so a failed write leaves the earlier byte order in
    // place.
    file_byte_order_ = order;
    header_written_ = true;
    return true;
}

bool KEL_WriteTIFFStorage::write_ifd() {
    static const char* const text = "KEL_WriteTIFFStorage::write_ifd";
    if (!usable(text, __LINE__, KEL_ERROR_INVALID_OPERATION)) {
        return false;
    }
    unsigned int end = 0;
    // The offset itself is not used: the call makes the method fail when the saved directory ends
    // past the 32-bit range.
    return page_directory->save(this, file_byte_order_) && file_position(end, text, __LINE__);
}

bool KEL_WriteTIFFStorage::start_page() {
    static const char* const text = "KEL_WriteTIFFStorage::start_page()";
    if (!usable(text, __LINE__, KEL_ERROR_INVALID_OPERATION) ||
        !KEL_WriteMultiPageStorage::start_page()) {
        return false;
    }
    // A page after the first must be linked from the directory before it, so the current position
    // is handed over as the next directory's offset. The first page has no predecessor to link
    // from.
    if (!is_first_page()) {
        unsigned int offset = 0;
        if (!file_position(offset, text, __LINE__) ||
            !page_directory->put_next_ifd_offset(*this, offset)) {
            return false;
        }
    }
    strip_index = 0;
    return true;
}

bool KEL_WriteTIFFStorage::end_page() {
    static const char* const text = "KEL_WriteTIFFStorage::end_page()";
    if (!usable(text, __LINE__, KEL_ERROR_INVALID_OPERATION) ||
        !KEL_WriteMultiPageStorage::end_page()) {
        return false;
    }
    // A strip the caller left open is closed here, so its byte count is still recorded.
    return !strip_open || close_strip(text, __LINE__);
}

bool KEL_WriteTIFFStorage::start_strip() {
    static const char* const text = "KEL_WriteTIFFStorage::start_strip()";
    if (!usable(text, __LINE__, KEL_ERROR_INVALID_OPERATION)) {
        return false;
    }
    // Closing the previous strip advances strip_index, so this has to come before the range check.
    // With two strips, a third call closes strip 1, finds index 2 and fails with
    // KEL_ERROR_INVALID_PARAM.
    if (strip_open && !close_strip(text, __LINE__)) {
        return false;
    }
    if (strip_index >= page_directory->n_strips()) {
        manager().status(KEL_ERROR_INVALID_PARAM, text, __FILE__, __LINE__);
        return false;
    }
    unsigned int offset = 0;
    if (!file_position(offset, text, __LINE__) ||
        !page_directory->put_strip_offset(*this, strip_index, offset)) {
        return false;
    }
    strip_start = offset;
    strip_open = true;
    return true;
}

bool KEL_WriteTIFFStorage::end_strip() {
    static const char* const text = "KEL_WriteTIFFStorage::end_strip()";
    if (!usable(text, __LINE__, KEL_ERROR_INVALID_OPERATION)) {
        return false;
    }
    if (!strip_open) {
        manager().status(KEL_ERROR_INVALID_OPERATION, text, __FILE__, __LINE__);
        return false;
    }
    return close_strip(text, __LINE__);
}

// The byte count is the distance travelled since start_strip: from 8 to 108 is 100 bytes. The flag
// and the index change only after the count is stored, so after a failure the strip still counts
// as open.
bool KEL_WriteTIFFStorage::close_strip(const char* text, unsigned int line) {
    unsigned int end = 0;
    if (!file_position(end, text, line) ||
        !page_directory->put_strip_byte_count(*this, strip_index, end - strip_start)) {
        return false;
    }
    strip_open = false;
    ++strip_index;
    return true;
}

}  // namespace kel
