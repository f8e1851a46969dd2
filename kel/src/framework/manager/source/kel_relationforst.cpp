/*
 * Splits the relation's work in two: engine registration goes to the table, object lifetime to the
 * dependency map. Both work for the same manager, and destroying engines from the table can lead
 * back into this object through erase() and end().
 */
#include "kel/src/framework/manager/public/kel_relationforst.h"

namespace kel {

KEL_RelationForST::KEL_RelationForST(KEL_Manager& manager)
    : manager_(&manager), table_(manager), depend_map_(manager) {}

KEL_RelationForST::~KEL_RelationForST() {
    // Engines release their buffers through the dependency map, which must still be there.
    table_.clear();
}

bool KEL_RelationForST::clear() {
    table_.clear();
    return true;
}

bool KEL_RelationForST::thread(void (*)(void*), void*) { return false; }

KEL_Engine* KEL_RelationForST::add(KEL_Engine* engine, KEL_DstBuffer* dst) {
    // Null means that the engine was not registered; it is not destroyed here, so the caller still
    // has to release it.
    return table_.add(engine, dst) ? engine : nullptr;
}

bool KEL_RelationForST::erase(KEL_Engine* engine) { return table_.erase(engine); }

KEL_Engine* KEL_RelationForST::find(const KEL_DstBuffer* dst) const { return table_.find(dst); }

bool KEL_RelationForST::depend(const KEL_Object* p, const KEL_Object* q) {
    return depend_map_.depend(p, q);
}

bool KEL_RelationForST::end(KEL_Object* object) { return depend_map_.end(object); }

}  // namespace kel
