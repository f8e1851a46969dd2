#pragma once

#include "kel/src/framework/container/public/kel_basicstring.h"

namespace kel {

// A name held in the manager's memory; name() hands out a copy as the string type it is
// made for.
template <class S>
class KEL_NamableImpl;

template <class Ch>
class KEL_NamableImpl<KEL_BasicString<Ch>> {
public:
    explicit KEL_NamableImpl(KEL_Manager& manager) : name_(manager) {}
    virtual ~KEL_NamableImpl() = default;

    // On a failed copy the string is empty (the failure is recorded).
    virtual KEL_BasicString<Ch> name() const {
        KEL_BasicString<Ch> copy(name_.manager());
        copy.assign(name_);
        return copy;
    }

protected:
    KEL_BasicString<Ch>& stored_name() { return name_; }
    const KEL_BasicString<Ch>& stored_name() const { return name_; }

private:
    KEL_BasicString<Ch> name_;
};

}  // namespace kel
