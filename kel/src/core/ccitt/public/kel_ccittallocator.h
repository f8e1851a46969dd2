/*
 * Joins the manager kept by KEL_Utility to the library's allocator interface; the coding classes
 * own one and pass its address to the library, so it must outlive the decoder or encoder.
 */
#pragma once

#include <cstddef>

#include "kel/src/core/QVCCITT/public/QVCCITTAllocator.h"
#include "kel/src/framework/base/public/kel_utility.h"

namespace kel {

// Gives the CCITT library the job's memory.
class KEL_CCITTAllocator : public KEL_Utility, public QVCCITTAllocator {
public:
    explicit KEL_CCITTAllocator(KEL_Manager& manager) : KEL_Utility(manager) {}
    ~KEL_CCITTAllocator() override = default;

    void* alloc(std::size_t size) override;
    void free(void* pointer) override;
};

}  // namespace kel
