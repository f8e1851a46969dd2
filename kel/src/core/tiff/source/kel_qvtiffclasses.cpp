#include "kel/src/core/tiff/source/kel_qvtiffclasses.h"

#include <limits>

#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace {

// The kel storages count in long; larger requests are cut, which only shortens the result.
long as_long(unsigned long size) {
    constexpr unsigned long kMax = static_cast<unsigned long>(std::numeric_limits<long>::max());
    return static_cast<long>(size < kMax ? size : kMax);
}

unsigned long as_count(long done) { return done > 0 ? static_cast<unsigned long>(done) : 0; }

}  // namespace

long long KEL_QVTIFFInputStorage::seek(long long position) {
    storage_.move_from_begin(position);
    return storage_.position();
}

unsigned long KEL_QVTIFFInputStorage::read(void* buffer, unsigned long size) {
    return as_count(storage_.read(static_cast<unsigned char*>(buffer), as_long(size)));
}

bool KEL_QVTIFFInputStorage::get(unsigned char& byte) {
    // A read, not get(): the end of a file is the directory's failure to report, not the
    // storage's.
    return storage_.read(&byte, 1) == 1;
}

long long KEL_QVTIFFOutputStorage::seek(long long position) {
    // A storage that stops short would have the directory patched in the wrong place.
    if (!storage_.move_from_begin(position) || storage_.position() != position) return -1;
    return position;
}

unsigned long KEL_QVTIFFOutputStorage::write(const void* data, unsigned long size) {
    return as_count(storage_.write(static_cast<const unsigned char*>(data), as_long(size)));
}

unsigned int KEL_QVTIFFStatus::kel_code(std::int32_t qvtiff_code) {
    switch (qvtiff_code) {
        case -200:
            return KEL_ERROR_VERSION_MISMATCH;
        case -100:
        case -52:
            return KEL_ERROR_NOT_SUPPORTED;
        case -51:
        case -2:  // a foreign byte-order mark; memory failures the manager recorded itself
            return 0;
        case -50:
            return KEL_ERROR_INVALID_ATTRIBUTE;
        case -20:
        case -1:
            return KEL_ERROR_INVALID_DATA;
        case -10:
            return KEL_ERROR_INVALID_PARAM;
        default:
            return KEL_ERROR;
    }
}

void KEL_QVTIFFStatus::report(const char* text) const {
    if (succeeded()) return;
    const unsigned int code = kel_code(this->code());
    if (code != 0) manager_.status(code, text, __FILE__, __LINE__);
}

}  // namespace kel
