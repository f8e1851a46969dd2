/*
 * Helpers for the writer tests: collecting a writer's output, producing bytes with a Python
 * script, and setting the writer's private byte count. The Python route goes through a file in a
 * temporary folder, which keeps binary data out of the script's text output.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/fmtlibkvdtesting.h"

#include <cstdlib>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/fmtlib_kvd.h"

namespace kvdlib::testing {

int pull(FmtLibKvd& writer, std::vector<std::uint8_t>& out) {
    for (;;) {
        void* data = nullptr;
        long length = 0;
        const int r = writer.getData(data, length);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // Bytes are taken before the result is looked at, because the call that ends the loop can
        // still hand some out.
        if (length > 0) out.insert(out.end(), bytes, bytes + length);
        if (r != FmtLibKvd::kOutputWaiting) return r;
    }
}

std::vector<std::uint8_t> pythonBytes(const std::string& expression) {
    fmtlib_testing::TempDir dir;
    const std::string path = dir.file("out.bin");
    const char* source = std::getenv("MFP_SOURCE_DIR");
    int status = -1;
    fmtlib_testing::run_python("import sys\nsys.path.insert(0, '" +
                                   std::string(source != nullptr ? source : ".") +
                                   "/testdata/kvd')\nimport amf_make as amf\nopen('" + path +
                                   "', 'wb').write(" + expression + ")\n",
                               "", &status);
    // A failed script gives an empty vector, the same answer as an expression of no bytes.
    return status == 0 ? fmtlib_testing::read_file(path) : std::vector<std::uint8_t>{};
}

void FmtLibKvdProbe::setBytesOut(FmtLibKvd& writer, std::int64_t n) { writer.bytesOut_ = n; }

}  // namespace kvdlib::testing
