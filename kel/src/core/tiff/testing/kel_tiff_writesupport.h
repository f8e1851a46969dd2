#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kel/src/core/ccitt/public/kel_ccittoption.h"
#include "kel/src/core/codec/public/kel_encode.h"
#include "kel/src/framework/engine/public/kel_processengine.h"
#include "kel/src/framework/io/public/kel_stream.h"
#include "platform/testing/ShellCommand.h"

namespace kel::testing {

// Test only: PackBits of raw rows, each row coded on its own as literal runs.
class PackBitsRowsEngine : public KEL_ProcessEngine {
public:
    explicit PackBitsRowsEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    using KEL_ProcessEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool execute() override;

private:
    std::uint64_t row_bytes_ = 0;
};

class TestPackBitsEncode : public KEL_Encode {
public:
    explicit TestPackBitsEncode(KEL_Manager& manager) : KEL_Encode(manager) {}
    KEL_Engine* engine(KEL_Engine* upstream) override;
    const KEL_EncodeType* type() const override;
};

// Test only: an encode operation of another code whose engine only relabels the rows, for
// the tag mapping of codes this system has no coder for (MR, JBIG).
class TestRelabelEncode : public KEL_Encode {
public:
    using MROption = KEL_CCITTOperationOption<KEL_EncodeOption, KEL_CCITTMROption>;

    TestRelabelEncode(KEL_Manager& manager, const KEL_EncodeType* type)
        : KEL_Encode(manager), type_(type), option_(manager) {}
    KEL_Engine* engine(KEL_Engine* upstream) override;
    const KEL_EncodeOption* option() const override { return &option_; }
    const KEL_EncodeType* type() const override { return type_; }
    MROption& flags() { return option_; }

private:
    const KEL_EncodeType* type_;
    MROption option_;
};

// Test only: a source of height copies of one row.
class RepeatRowEngine : public KEL_GenerateEngine {
public:
    explicit RepeatRowEngine(KEL_Manager& manager) : KEL_GenerateEngine(manager) {}
    bool setup(const KEL_Header& header, KEL_DstBuffer* dst, const std::vector<std::uint8_t>* row);
    bool execute() override;

private:
    const std::vector<std::uint8_t>* row_ = nullptr;
    std::uint64_t rows_ = 0;
};

KEL_Engine* repeat_row(KEL_Manager& manager, const KEL_Header& header,
                       const std::vector<std::uint8_t>* row);

// Test only: a seekable storage of any size that keeps only the bytes written below
// kept_bytes (header and directory) and the last write at every other position.
class CountingOutputStorage : public KEL_OutputStorage {
public:
    static constexpr long long kept_bytes = 1 << 16;

    explicit CountingOutputStorage(KEL_Manager& manager) : KEL_OutputStorage(manager) {}
    static CountingOutputStorage* create(KEL_Manager& manager);

    bool initiate() { return true; }
    bool terminate() override { return true; }
    bool closed() const override { return false; }
    int put(unsigned char byte) override { return write(&byte, 1) == 1 ? byte : -1; }
    long write(const unsigned char* buffer, long n) override;
    long skip(long n) override;
    KEL_InputStorage* create_input() override { return nullptr; }
    long long move(long long delta) override;
    long long position() const override { return position_; }
    long long size() override { return size_; }
    bool to_begin() override { return move_from_begin(0); }
    bool to_end() override;
    bool move_from_begin(long long offset) override;

    const std::vector<std::uint8_t>& head() const { return head_; }
    std::uint32_t word_at(long long position, bool big_endian) const;

private:
    std::vector<std::uint8_t> head_ = std::vector<std::uint8_t>(kept_bytes, 0);
    std::map<long long, std::uint8_t> patched_;
    long long position_ = 0;
    long long size_ = 0;
};

// The output of a shell command with its error lines, and its exit status.
using CommandResult = shell_test::CommandResult;
CommandResult run_command(const std::string& command);
// Writes bytes to a new file under the test folder; its path.
std::string write_temp_file(const std::string& name, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_file(const std::string& path);
// The Python interpreter that has the test modules (Pillow).
std::string python3();

}  // namespace kel::testing
