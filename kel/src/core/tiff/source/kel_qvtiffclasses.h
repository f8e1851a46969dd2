#pragma once

#include "kel/src/core/QVTIFF/public/qvtiff_allocator.h"
#include "kel/src/core/QVTIFF/public/qvtiff_status.h"
#include "kel/src/core/QVTIFF/public/qvtiff_storage.h"
#include "kel/src/framework/io/public/kel_stream.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// The job's memory, storages and status record as the structure library sees them. Each
// adaptor lives for one operation and owns nothing it wraps.

class KEL_QVTIFFAllocator : public QVTIFF_Allocator {
public:
    explicit KEL_QVTIFFAllocator(KEL_Manager& manager) : manager_(manager) {}
    ~KEL_QVTIFFAllocator() override = default;

    void* alloc(unsigned long size) override { return manager_.allocate(size); }
    void free(void* block) override { manager_.deallocate(block); }

private:
    KEL_Manager& manager_;
};

class KEL_QVTIFFInputStorage : public QVTIFF_InputStorage {
public:
    KEL_QVTIFFInputStorage(QVTIFF_Allocator* allocator, KEL_InputStorage& storage)
        : QVTIFF_InputStorage(allocator), storage_(storage) {}
    ~KEL_QVTIFFInputStorage() override = default;
    using QVTIFF_InputStorage::get;

    long long seek(long long position) override;
    long long tell() const override { return storage_.position(); }
    bool is_opened() const override { return !storage_.closed(); }
    // The wrapped storage belongs to the caller.
    void close() override {}
    // Reads of the wrapped storage, so that values come in one piece.
    unsigned long read(void* buffer, unsigned long size) override;
    bool get(unsigned char& byte) override;

private:
    KEL_InputStorage& storage_;
};

class KEL_QVTIFFOutputStorage : public QVTIFF_OutputStorage {
public:
    KEL_QVTIFFOutputStorage(QVTIFF_Allocator* allocator, KEL_OutputStorage& storage)
        : QVTIFF_OutputStorage(allocator), storage_(storage) {}
    ~KEL_QVTIFFOutputStorage() override = default;
    using QVTIFF_OutputStorage::put;

    // The position asked for, or -1 when the storage did not get there.
    long long seek(long long position) override;
    long long tell() const override { return storage_.position(); }
    bool is_opened() const override { return !storage_.closed(); }
    void close() override {}
    unsigned long write(const void* data, unsigned long size) override;
    bool put(unsigned char byte) override { return storage_.put(byte) != -1; }

private:
    KEL_OutputStorage& storage_;
};

// A structure-library result that can be recorded in the job's status.
class KEL_QVTIFFStatus : public QVTIFF_Status {
public:
    KEL_QVTIFFStatus(KEL_Manager& manager, const QVTIFF_Status& status)
        : QVTIFF_Status(status), manager_(manager) {}
    KEL_QVTIFFStatus& operator=(const QVTIFF_Status& status) {
        set_code(status.code());
        return *this;
    }

    // Records a failed result under the caller's text; success records nothing.
    void report(const char* text) const;
    // The library code a failed result maps to; 0 for the failures that record nothing.
    static unsigned int kel_code(std::int32_t qvtiff_code);

private:
    KEL_Manager& manager_;
};

}  // namespace kel
