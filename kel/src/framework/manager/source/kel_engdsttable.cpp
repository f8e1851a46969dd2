/*
 * Holds a job's engines in two groups: a list of those without an output buffer and a map from
 * buffer to its one writer. The job finds the producer of a buffer through the map, and clear()
 * destroys what is left in both. Destroying an engine can call back into erase(), so the
 * containers may change during any destroy().
 */
#include "kel/src/framework/manager/public/kel_engdsttable.h"

#include <algorithm>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

KEL_EngDstTable::KEL_EngDstTable(KEL_Manager& manager) : outputless_(manager), writers_(manager) {}

KEL_EngDstTable::~KEL_EngDstTable() { clear(); }

bool KEL_EngDstTable::add(KEL_Engine* engine, const KEL_DstBuffer* dst) {
    if (engine == nullptr) {
        // Nothing could ever end a null entry.
        outputless_.manager().status(KEL_ERROR_INVALID_PARAM, "KEL_EngDstTable::add()", __FILE__,
                                     __LINE__);
        return false;
    }
    if (dst == nullptr) {
        return outputless_.push_back(engine);
    }
    // A buffer that already has a writer keeps it, and the second engine is refused.
    return writers_.insert({dst, engine}).second;
}

bool KEL_EngDstTable::erase(KEL_Engine* engine) {
    auto listed = std::find(outputless_.begin(), outputless_.end(), engine);
    if (listed != outputless_.end()) {
        outputless_.erase(listed);
        return true;
    }
    // The map is keyed by buffer, so finding an engine means walking through all the writers.
    for (auto writer = writers_.begin(); writer != writers_.end(); ++writer) {
        if (writer->second == engine) {
            writers_.erase(writer);
            return true;
        }
    }
    return false;
}

KEL_Engine* KEL_EngDstTable::find(const KEL_DstBuffer* dst) const {
    if (dst == nullptr) {
        return nullptr;
    }
    auto writer = writers_.find(dst);
    return writer == writers_.end() ? nullptr : writer->second;
}

void KEL_EngDstTable::clear() {
    // A registered engine removes itself as it is destroyed; one that did not (never marked
    // created) is taken out here, so both loops end.
    while (!outputless_.empty()) {
        KEL_Engine* engine = outputless_.back();
        // Size and last element together show whether destroy() already took the engine out;
        // popping without this check could drop another engine.
        const auto before = outputless_.size();
        engine->destroy();
        if (outputless_.size() == before && !outputless_.empty() && outputless_.back() == engine) {
            outputless_.pop_back();
        }
    }
    while (!writers_.empty()) {
        const KEL_DstBuffer* dst = writers_.begin()->first;
        KEL_Engine* engine = writers_.begin()->second;
        engine->destroy();
        // The entry is looked up again because destroy() may have erased it, which would leave an
        // iterator dangling. Comparing the engine spares a different writer registered for the
        // same buffer meanwhile.
        auto stale = writers_.find(dst);
        if (stale != writers_.end() && stale->second == engine) {
            writers_.erase(stale);
        }
    }
}

}  // namespace kel
