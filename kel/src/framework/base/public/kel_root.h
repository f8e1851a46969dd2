#pragma once

namespace kel {

// Common root of the library's two object families (utility and pipeline objects).
class KEL_Root {};

}  // namespace kel
