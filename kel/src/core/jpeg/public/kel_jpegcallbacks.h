#pragma once

#include <cstdint>

#include "kel/src/core/qvjpeg/public/qvjpeg_records.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

// The codec's allocator pair over the job's memory; the codec's user handle is the object T
// itself (anything with manager()).
template <class T>
struct KEL_JPEGAllocatorCallbacks {
    static void* kel_malloc(void* user, std::uint64_t size) {
        return static_cast<T*>(user)->manager().allocate(size);
    }
    static void kel_free(void* user, void* pointer) {
        static_cast<T*>(user)->manager().deallocate(pointer);
    }
    static const qvjpeg_allocator* allocator() {
        static constexpr qvjpeg_allocator pair{&kel_malloc, &kel_free};
        return &pair;
    }
};

// The codec's read callbacks over the input storage of T (its storage()). A seek answers 1 or
// -1: the codec takes any negative answer as a failed move.
template <class T>
struct KEL_JPEGStorageReadCallbacks : KEL_JPEGAllocatorCallbacks<T> {
    static int kel_get(void* user) { return static_cast<T*>(user)->storage()->get(); }
    static std::int64_t kel_read(void* user, void* buffer, std::uint64_t n) {
        const long wanted = n > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<long>(n);
        return static_cast<T*>(user)->storage()->read(static_cast<unsigned char*>(buffer), wanted);
    }
    static std::int64_t kel_tell(void* user) {
        return static_cast<T*>(user)->storage()->position();
    }
    static std::int64_t kel_seek(void* user, std::int64_t offset) {
        return static_cast<T*>(user)->storage()->move_from_begin(offset) ? 1 : -1;
    }
    static std::int64_t kel_size(void* user) { return static_cast<T*>(user)->storage()->size(); }

    // with_size false leaves the size callback out (a table stream has no length to check).
    static qvjpeg_read_funcs read_funcs(bool with_size) {
        return {&kel_get, &kel_read, &kel_tell, &kel_seek, with_size ? &kel_size : nullptr,
                nullptr};
    }
};

}  // namespace kel
