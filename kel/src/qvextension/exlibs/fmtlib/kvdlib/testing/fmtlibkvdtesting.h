#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvdlib {
class FmtLibKvd;
}

namespace kvdlib::testing {

// Pulls with getData, appending every hand-out, until the result is no longer 2; answers it.
int pull(FmtLibKvd& writer, std::vector<std::uint8_t>& out);

// The bytes of a python expression over testdata/kvd/amf_make.py (imported as `amf`).
std::vector<std::uint8_t> pythonBytes(const std::string& expression);

// Test only: reaches the writer's running byte count.
struct FmtLibKvdProbe {
    static void setBytesOut(FmtLibKvd& writer, std::int64_t n);
};

}  // namespace kvdlib::testing
