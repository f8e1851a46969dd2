#pragma once

// Test only: runs one codec operation over bytes in memory and collects what comes out.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace kel::codec_test {

using Job = KEL_ManagerImpl<KEL_MallocMemoryManager, KEL_FirstErrorHandler, KEL_BlockWorkflow>;

struct Result {
    std::vector<std::uint8_t> bytes;
    unsigned int status = 0;
    std::string message;
    unsigned int line = 0;
};

// A header for width x height x channels samples of bits bits in the given code.
void describe(KEL_Header& header, std::uint64_t width, std::uint64_t height, std::uint16_t bits,
              std::uint16_t channels, const KEL_EncodeType* code);

// Gives header a two-entry 8-bit gray palette (0 and 255); false when it cannot.
bool two_entry_palette(KEL_Header& header);

// source bytes (described by header) -> append(job, source) -> memory sink. The header
// must belong to job.
Result run(KEL_Manager& job, const KEL_Header& header, const std::vector<std::uint8_t>& input,
           const std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*)>& append);
// last (may be null) -> memory sink, with the job's status.
Result collect(KEL_Manager& job, KEL_Engine* last);

// The bytes of a file in testdata/<folder>.
std::vector<std::uint8_t> testdata(const std::string& folder, const std::string& name);
// Runs a python3 helper of the tests (MFP_PYTHON3) with arguments; its standard output.
std::string python(const std::string& script, const std::vector<std::string>& args);
// A fresh scratch file path for this test process.
std::string scratch(const std::string& name);
std::vector<std::uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace kel::codec_test
