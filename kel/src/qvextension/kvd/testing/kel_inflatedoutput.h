#pragma once

#include "kel/src/framework/io/public/kel_writemultipagestorage.h"

namespace kel::testing {

// Test only: forwards to an inner storage and reports its size grown by `extra`, so that a
// small document stands for a huge one.
class InflatedOutputStorage : public KEL_WriteMultiPageStorage {
public:
    using KEL_WriteMultiPageStorage::KEL_WriteMultiPageStorage;
    long long size() override { return KEL_WriteMultiPageStorage::size() + extra; }
    long long extra = 0;
};

}  // namespace kel::testing
