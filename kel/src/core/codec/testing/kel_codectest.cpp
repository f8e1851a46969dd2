/*
 * Drives codec operations from memory to memory for the tests. run() reads the input bytes, lets
 * the caller append engines, and leaves the rest to collect(), which executes the chain through a
 * Collector and returns the bytes with the job's status. The file helpers report problems as
 * non-fatal test failures and still return.
 */
#include "kel/src/core/codec/testing/kel_codectest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "platform/testing/ShellCommand.h"

namespace kel::codec_test {

namespace {

// Swaps chunks with the memory sink: each call takes over the filled chunk and offers the same
// storage again.
struct Collector {
    std::vector<std::uint8_t>* out = nullptr;
    std::vector<std::uint8_t> chunk = std::vector<std::uint8_t>(4096);

    static bool call(void* p) {
        auto* info = static_cast<KEL_WriteMemoryCallbackInfo*>(p);
        auto* self = static_cast<Collector*>(info->user_data);
        // The data is null when no chunk has been lent yet. The copy must precede the reset below,
        // since the chunk is reused.
        if (info->data != nullptr) {
            self->out->insert(self->out->end(), info->data, info->data + info->size);
        }
        info->data = self->chunk.data();
        info->size = self->chunk.size();
        return true;
    }
};

// A variable that is set but empty counts as unset.
std::string env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

void describe(KEL_Header& header, std::uint64_t width, std::uint64_t height, std::uint16_t bits,
              std::uint16_t channels, const KEL_EncodeType* code) {
    header.width = width;
    header.height = height;
    header.bits = bits;
    header.channels = channels;
    header.color_type(channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::gray());
    header.encode_type(code);
}

// The two values are 2 entries x 1 channel of 8 bits. If storing them fails, the header is left
// without the palette.
bool two_entry_palette(KEL_Header& header) {
    KEL_Header::KEL_Palette palette(header.manager());
    palette.bits = 8;
    palette.channels = 1;
    palette.entries = 2;
    const unsigned char values[2] = {0, 255};
    return palette.value(values, 2) && header.palette(palette);
}

Result run(KEL_Manager& job, const KEL_Header& header, const std::vector<std::uint8_t>& input,
           const std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*)>& append) {
    KEL_ReadByteArray read(job);
    KEL_Engine* last = read.engine(header, input.data(), input.size(), nullptr);
    if (last != nullptr) {
        last = append(job, last);
    }
    return collect(job, last);
}

// A null last is not an error here: the result has no bytes but still carries the status that
// explains why the chain was not built.
Result collect(KEL_Manager& job, KEL_Engine* last) {
    Result result;
    Collector collector;
    collector.out = &result.bytes;
    unsigned long written = 0;
    if (last != nullptr) {
        KEL_WriteMemory write(job);
        KEL_Engine* sink = write.engine(last, nullptr, 0, &written, &Collector::call, &collector);
        while (sink != nullptr && sink->execute()) {
        }
    }
    // The final chunk may never reach the callback, so the remainder is taken straight from it.
    // With 10000 bytes written and two full chunks collected, the tail is 10000 - 8192 = 1808.
    const std::size_t tail = written - result.bytes.size();
    result.bytes.insert(result.bytes.end(), collector.chunk.begin(),
                        collector.chunk.begin() + static_cast<long>(tail));
    result.status = job.status().ext_code();
    result.message = job.status().message();
    result.line = job.status().file_line();
    return result;
}

// A missing file fails the test but does not stop it; the caller gets an empty vector.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    EXPECT_TRUE(out.good()) << path;
}

std::vector<std::uint8_t> testdata(const std::string& folder, const std::string& name) {
    return read_file(env("MFP_SOURCE_DIR", ".") + "/testdata/" + folder + "/" + name);
}

// The process id keeps test processes running side by side apart; the same name within one process
// gives the same path.
std::string scratch(const std::string& name) {
    return env("TMPDIR", "/tmp") + "/kel_codec_" + std::to_string(getpid()) + "_" + name;
}

// A non-zero exit status fails the test, yet whatever output there was is still returned.
std::string python(const std::string& script, const std::vector<std::string>& args) {
    std::string command = env("MFP_PYTHON3", "/usr/bin/python3") + " " + script;
    for (const std::string& arg : args) {
        command += " '" + arg + "'";
    }
    auto result = shell_test::runCommand(command);
    EXPECT_EQ(result.status, 0) << command;
    return std::move(result.output);
}

}  // namespace kel::codec_test
