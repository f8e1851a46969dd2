/*
 * Keeps what the layer kinds share: a checked region, a visibility flag, attributes and two
 * helpers for clone(). A layer with engines first splits them with branch_engine(), then creates
 * the new layer and passes it through finish_clone().
 */
#include "kel/src/qvextension/mltimage/public/kel_mltdata.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

KEL_MLTData::KEL_MLTData(KEL_Manager& manager)
    : KEL_Object(manager), KEL_MLTAttributes(manager, "KEL_MLTData::attribute()", __FILE__) {}

bool KEL_MLTData::initiate(const Region& region) {
    if (!region.is_valid()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MLTData::initiate()", __FILE__, __LINE__);
        return false;
    }
    region_ = region;
    return true;
}

bool KEL_MLTData::region(const Region& region) {
    if (!region.is_valid()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MLTData::region()", __FILE__, __LINE__);
        return false;
    }
    if (&region != &region_) {
        region_ = region;
    }
    return true;
}

// Takes over copy: if the attributes cannot be copied, it is destroyed and null is returned. A
// null copy passes straight through, so callers can hand in a failed create().
KEL_MLTData* KEL_MLTData::finish_clone(KEL_MLTData* copy) const {
    if (copy == nullptr) {
        return nullptr;
    }
    copy->visible_ = visible_;
    if (!copy_attributes_into(*copy)) {
        copy->destroy();
        return nullptr;
    }
    return copy;
}

// On success engine is replaced by the first branch, so cloning changes the source layer, which
// reads through the new pointer from then on.
bool KEL_MLTData::branch_engine(KEL_Engine*& engine, KEL_Engine*& copy) {
    KEL_Vector<KEL_Engine*> branches = engine->branch(2);
    if (branches.size() != 2 || branches[0] == nullptr || branches[1] == nullptr) {
        for (KEL_Engine* b : branches) {
            kel_destroy(b);
        }
        return false;
    }
    engine = branches[0];
    copy = branches[1];
    return true;
}

}  // namespace kel
