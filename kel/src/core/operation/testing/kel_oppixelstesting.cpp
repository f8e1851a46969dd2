/*
 * Joins test pictures through an operation and reads the result back: lay() makes a source engine
 * per picture in one fresh job, passes them to a Place callable and drains the engine that comes
 * back.
 */
#include "kel/src/core/operation/testing/kel_oppixelstesting.h"

#include "kel/src/core/operation/public/kel_overwrite.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel::oppixels_test {

Place overwrite() {
    return [](KEL_Manager& m, KEL_Engine* base, KEL_Engine* operand, KEL_Engine* mask,
              std::int64_t x, std::int64_t y) {
        // A null mask has to pick the overload without one. The engine returned is run after this
        // temporary KEL_Overwrite is gone.
        return mask != nullptr ? KEL_Overwrite(m).engine(base, operand, mask, x, y)
                               : KEL_Overwrite(m).engine(base, operand, x, y);
    };
}

Output lay(const Picture& base, const Picture& operand, const Picture* mask, std::int64_t x,
           std::int64_t y, const Place& place) {
    Job job;
    KEL_Engine* b = crop_test::source(job, base);
    KEL_Engine* o = crop_test::source(job, operand);
    KEL_Engine* m = mask != nullptr ? crop_test::source(job, *mask) : nullptr;
    // If base or operand has no source, place is not called and drain() receives null instead.
    KEL_Engine* last = b != nullptr && o != nullptr ? place(job, b, o, m, x, y) : nullptr;
    return crop_test::drain(job, last);
}

HeaderOnlyEngine::HeaderOnlyEngine(KEL_Manager& manager, const KEL_Header& header)
    : KEL_Engine(manager), header_(manager) {
    header_.copy_from(header);
}

bool RefusingReader::block_bytes(unsigned long) {
    // The status goes to the manager before false is returned, so a test can tell this refusal by
    // its code and message.
    manager().status(KEL_ERROR_INVALID_PARAM, "RefusingReader::block_bytes()", __FILE__, __LINE__);
    return false;
}

}  // namespace kel::oppixels_test
