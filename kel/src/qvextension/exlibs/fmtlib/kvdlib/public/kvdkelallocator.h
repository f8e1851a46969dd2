#pragma once

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdallocator.h"

namespace kel {
class KEL_Manager;
}

namespace kvdlib {

// Memory from the image library's per-job manager; the temporary stores also keep their data in
// that manager's memory storages.
class KVD_KELAllocator : public KvdAllocator {
public:
    explicit KVD_KELAllocator(kel::KEL_Manager& manager) : manager_(manager) {}

    void* alloc(unsigned long size) override;
    void free(void* p) override;
    virtual kel::KEL_Manager& get_kel_manager() const { return manager_; }

private:
    kel::KEL_Manager& manager_;
};

}  // namespace kvdlib
