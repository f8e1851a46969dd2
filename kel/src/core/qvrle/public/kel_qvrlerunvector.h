#pragma once

#include "kel/src/core/qvrle/public/kel_qvrlerun.h"
#include "kel/src/core/qvrle/public/kel_qvrlerunvectorbase.h"

namespace kel {

class KEL_QVRLERunVector : public KEL_QVRLERunVectorBase<KEL_QVRLERun> {
public:
    explicit KEL_QVRLERunVector(KEL_Manager& manager) : KEL_QVRLERunVectorBase(manager) {}
    ~KEL_QVRLERunVector() override = default;
    static KEL_QVRLERunVector* create(KEL_Manager& manager) {
        return kel_construct<KEL_QVRLERunVector>(manager);
    }

    // The run at the cursor, which then moves on; false after the last run.
    bool get(std::uint32_t& start, std::uint32_t& end);
    // Appends without any order check; false when the vector cannot grow.
    bool put(std::uint32_t start, std::uint32_t end);
    // This line becomes a AND b (or a OR b); every cursor involved is reset first.
    bool intersect(KEL_QVRLERunVector& a, KEL_QVRLERunVector& b);
    bool intersect(KEL_QVRLERunVector& b);
    bool merge(KEL_QVRLERunVector& a, KEL_QVRLERunVector& b);
    bool merge(KEL_QVRLERunVector& b);

private:
    // A copy of this vector (runs and cursor) in tmp; false when it cannot be made.
    bool copy_into(KEL_QVRLERunVector& tmp) const;
};

}  // namespace kel
