#include "kel/src/framework/base/public/kel_utility.h"

namespace kel {

bool KEL_Utility::destroy() {
    KEL_Manager& manager = manager_;
    // The allocation starts at the most derived object, which need not be this sub-object.
    void* whole = dynamic_cast<void*>(this);
    this->~KEL_Utility();
    manager.deallocate(whole);
    return true;
}

}  // namespace kel
