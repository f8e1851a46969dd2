// Fuzz target of the decoder: create over memory callbacks, init, options, start, every line
// and end, for whatever stream the fuzzer makes.
#include <cstddef>
#include <cstdint>

#include "kel/src/core/qvjpeg/fuzz/qvjpeg_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qvjpeg_fuzz::decode_input(data, size);
    return 0;
}
