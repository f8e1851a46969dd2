/*
 * Supplies a job type whose allocations are tallied in Held. Each block carries its size in a
 * header before the pointer handed out, so deallocate can subtract the right amount without being
 * told it.
 */
#pragma once

// Bench only: a job whose memory manager counts what it holds and the most it ever held.

#include <algorithm>
#include <cstdlib>

#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace bench {

// Static, so every PeakMemory adds to the same counts; peak only rises here, and a caller that
// wants a fresh measurement sets it back to bytes first.
struct Held {
    static inline unsigned long bytes = 0;
    static inline unsigned long peak = 0;
};

class PeakMemory : public kel::KEL_MemoryManager {
public:
    void* allocate(unsigned long size) override { return take(std::malloc(size + 16), size); }
    void* callocate(unsigned long size) override { return take(std::calloc(1, size + 16), size); }
    void deallocate(void* p) override {
        if (p != nullptr) {
            // Steps back over the two-word header to the address malloc gave; with 8-byte longs
            // that is the 16 bytes added in allocate.
            auto* base = static_cast<unsigned long*>(p) - 2;
            Held::bytes -= base[0];
            std::free(base);
        }
    }

private:
    static void* take(void* raw, unsigned long size) {
        if (raw == nullptr) {
            return nullptr;
        }
        auto* base = static_cast<unsigned long*>(raw);
        // The size asked for is stored and counted, without the header, so both sides of the tally
        // agree.
        base[0] = size;
        Held::bytes += size;
        Held::peak = std::max(Held::peak, Held::bytes);
        return base + 2;
    }
};

using Job = kel::KEL_ManagerImpl<PeakMemory, kel::KEL_FirstErrorHandler, kel::KEL_BlockWorkflow>;

}  // namespace bench
