#pragma once

#include "kel/src/framework/container/public/kel_list.h"
#include "kel/src/framework/container/public/kel_map.h"

namespace kel {

class KEL_DstBuffer;
class KEL_Engine;
class KEL_Manager;

// The registered engines of a job: those without output in order of registration, and the
// writer of each destination buffer (one engine per buffer).
class KEL_EngDstTable {
public:
    explicit KEL_EngDstTable(KEL_Manager& manager);
    // Destroys every engine still registered.
    virtual ~KEL_EngDstTable();
    KEL_EngDstTable(const KEL_EngDstTable&) = delete;
    KEL_EngDstTable& operator=(const KEL_EngDstTable&) = delete;

    // A null dst registers an engine without output; false when dst already has a writer.
    bool add(KEL_Engine* engine, const KEL_DstBuffer* dst);
    bool erase(KEL_Engine* engine);
    KEL_Engine* find(const KEL_DstBuffer* dst) const;
    // Destroys every registered engine: those without output from the last, then the writers
    // in buffer order.
    void clear();

private:
    KEL_List<KEL_Engine*> outputless_;
    KEL_Map<const KEL_DstBuffer*, KEL_Engine*> writers_;
};

}  // namespace kel
