// Random operation sequences on every storage and on stacks of decorators, checked step by
// step against a plain vector.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kel/src/framework/io/public/kel_asynchronizedinput.h"
#include "kel/src/framework/io/public/kel_boundedinput.h"
#include "kel/src/framework/io/public/kel_bufferedinput.h"
#include "kel/src/framework/io/public/kel_bufferedoutput.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/io/public/kel_bytearrayoutputstorage.h"
#include "kel/src/framework/io/public/kel_datainput.h"
#include "kel/src/framework/io/public/kel_fileinputstorage.h"
#include "kel/src/framework/io/public/kel_fileoutputstorage.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/io/public/kel_mutexinputstorage.h"
#include "kel/src/framework/testing/kel_testmanager.h"

namespace kel {
namespace {

using testing::TestManager;
using Bytes = std::vector<unsigned char>;

// Uses the low eight bits of each draw. The generator's sequence is fixed by the C++ standard, so
// a given seed yields the same bytes in every run.
Bytes random_bytes(std::mt19937& rng, size_t n) {
    Bytes v(n);
    for (auto& b : v) {
        b = static_cast<unsigned char>(rng());
    }
    return v;
}

// Input model: the window's bytes and a position that never leaves [0, size].
struct InputModel {
    Bytes data;
    long long pos = 0;
    long long size() const { return static_cast<long long>(data.size()); }
    // The expected result of a relative move: the distance really covered. With size 6 and
    // position 4, a move of 10 gives 2 and a move of -10 gives -4.
    long long clamp_move(long long d) {
        const long long target = std::clamp(pos + d, 0LL, size());
        const long long moved = target - pos;
        pos = target;
        return moved;
    }
};

// buffer: the buffering layer of the stack, if any; it is flushed (refilled) and resized
// between the reads, which must not show in what is read.
void run_input_ops(KEL_InputStorage& s, InputModel model, unsigned seed, int steps,
                   KEL_Bufferable* buffer = nullptr) {
    // A generator of its own makes the sequence repeatable from the seed and step shown in a
    // failure trace. The window may be empty: each divisor below has a constant added to n, so
    // none of them becomes zero.
    std::mt19937 rng(seed);
    const long long n = model.size();
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
        // Eleven values for nine numbered operations: 9 and 10 both reach the default branch, so
        // the buffer is disturbed twice as often as any single operation is run. Without a buffer
        // those steps only repeat the position check.
        const int op = static_cast<int>(rng() % 11);
        switch (op) {
            case 0: {
                // The model advances only when a byte is left, so repeated reads at the end keep
                // giving -1 at the same position.
                const int want = model.pos < n ? model.data[static_cast<size_t>(model.pos++)] : -1;
                ASSERT_EQ(s.get(), want);
                break;
            }
            case 1: {
                // About a third of the reads may be as long as n + 39, which runs past the end and
                // past many buffer sizes. The others take 0 to 8 bytes, so that several of them
                // fall within one buffer.
                const long len = static_cast<long>(rng() % 3 == 0 ? rng() % (n + 40) : rng() % 9);
                // One spare element keeps data() from being null when the length is 0.
                Bytes got(static_cast<size_t>(len) + 1, 0xCD);
                const long r = s.read(got.data(), len);
                // A read at or across the end must return exactly what is left, not fail and not
                // stop earlier at a block or buffer border.
                const long want = static_cast<long>(std::min<long long>(len, n - model.pos));
                ASSERT_EQ(r, want);
                ASSERT_TRUE(
                    std::equal(got.begin(), got.begin() + r, model.data.begin() + model.pos));
                model.pos += r;
                break;
            }
            case 2: {
                const long len = static_cast<long>(rng() % (n / 2 + 5));
                // Input cannot grow, so skipping is expected to behave like a forward move that is
                // clamped at the end.
                ASSERT_EQ(s.skip(len), model.clamp_move(len));
                break;
            }
            case 3: {
                // Ranges from -(n + 10) to n + 10, so moves can overshoot both ends. The draw is
                // cast to a signed type before the subtraction, because the generator's values are
                // unsigned.
                const long long d = static_cast<long long>(rng() % (2 * n + 21)) - n - 10;
                ASSERT_EQ(s.move(d), model.clamp_move(d));
                break;
            }
            case 4:
                ASSERT_TRUE(s.to_begin());
                model.pos = 0;
                break;
            case 5:
                ASSERT_TRUE(s.to_end());
                model.pos = n;
                break;
            case 6: {
                const long long off = static_cast<long long>(rng() % (n + 5));
                const bool ok = s.move_from_begin(off);
                // Offsets go up to n + 4. Beyond n the return value is left open and only the
                // resulting position, the end, is checked.
                if (off <= n) {
                    ASSERT_TRUE(ok);
                }
                model.pos = std::min(off, n);
                break;
            }
            case 7: {
                // From 0 down to -(n + 4). Going back further than the start must succeed and stop
                // at 0.
                const long long off = -static_cast<long long>(rng() % (n + 5));
                ASSERT_TRUE(s.move_from_end(off));
                model.pos = std::max(0LL, n + off);
                break;
            }
            case 8:
                ASSERT_EQ(s.size(), n);
                // The end is reported as soon as the position equals the size, without a read
                // having to fail first.
                ASSERT_EQ(s.is_eos(), model.pos == n);
                break;
            default:
                if (buffer != nullptr) {
                    if (rng() % 2 == 0) {
                        buffer->flush();
                    } else {
                        const long size = 1 + static_cast<long>(rng() % 300);
                        const long now = buffer->set_buffer_size(size);
                        // The buffer need not accept the requested size, but the value it returns
                        // must then be the size it really has.
                        ASSERT_TRUE(now == size || now == buffer->buffer_size());
                    }
                }
                break;
        }
        // Checked after every operation, so a wrong position is caught at the step that caused it
        // and not at a later read.
        ASSERT_EQ(s.position(), model.pos);
    }
}

// Supplies a temporary directory for the file storages. Managers are made inside the tests
// instead, one for each combination, so that a leak can be tied to the combination that caused it.
class StorageModel : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kel_io_model_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0); }
    std::string write_file(const Bytes& bytes) {
        // The counter gives each call a new name, so no run reads a file left by another.
        const std::string p = dir_ + "/in" + std::to_string(files_++);
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    static Bytes slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string dir_;
    int files_ = 0;
};

// A base storage with the bytes: byte array, memory, file.
enum class Base { byte_array, memory, file, wide_file };

// Turns each char into one wide character, which is right only for ASCII, as the temporary paths
// here are.
std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

struct Made {
    std::vector<KEL_Object*> objects;  // outermost first
    KEL_InputStorage* top = nullptr;
    void destroy() {
        for (KEL_Object* o : objects) {
            o->destroy();
        }
    }
};

// Goes through 60 seeds, 4 base storages and 6 stacks, 1440 combinations of 150 steps each. All
// bases hold the same bytes for a given seed, so a failure of just one of them points to that base
// rather than to a decorator.
TEST_F(StorageModel, EveryInputStorageAndDecoratorStackFollowsTheModel) {
    const long buffer_sizes[] = {1, 2, 7, 64, 1024};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        // At least one byte, because n is used as a divisor when the bounds are drawn.
        const size_t n = 1 + rng() % 300;
        const Bytes data = random_bytes(rng, n);
        const std::string file = write_file(data);
        for (Base base : {Base::byte_array, Base::memory, Base::file, Base::wide_file}) {
            // 0 plain, 1 storage buffer, 2 bidirectional buffer, 3 mutex -> bound -> buffer,
            // 4 move-in/move-out -> mutex, 5 typed input over a bound of the rest.
            for (int stack = 0; stack < 6; ++stack) {
                SCOPED_TRACE("base " + std::to_string(static_cast<int>(base)) + " stack " +
                             std::to_string(stack));
                TestManager m;
                Made made;
                KEL_MemoryOutputStorage* writer = nullptr;
                KEL_InputStorage* inner = nullptr;
                if (base == Base::byte_array) {
                    inner = KEL_ByteArrayInputStorage::create(m, data.data(),
                                                              static_cast<long long>(n));
                } else if (base == Base::memory) {
                    // Blocks of 1 to 50 bytes against up to 300 bytes of data make reads cross
                    // block borders often.
                    writer =
                        KEL_MemoryOutputStorage::create(m, 1 + static_cast<long long>(rng() % 50));
                    ASSERT_NE(writer, nullptr);
                    ASSERT_EQ(writer->write(data.data(), static_cast<long>(n)),
                              static_cast<long>(n));
                    // The reader is a separate object from the writer, so both have to be
                    // destroyed at the end.
                    inner = writer->create_input();
                } else if (base == Base::file) {
                    inner = KEL_FileInputStorage::create(m, file.c_str());
                } else {
                    inner = KEL_WFileInputStorage::create(m, widen(file).c_str());
                }
                ASSERT_NE(inner, nullptr);
                InputModel model{data};
                const long bs = buffer_sizes[rng() % 5];
                KEL_InputStorage* top = inner;
                KEL_Bufferable* buffering = nullptr;
                std::vector<KEL_Object*> chain;
                // Puts one more layer around the current top. The assertion leaves only the
                // lambda, not the test, which is why the fatal failures are checked once the stack
                // is built.
                auto push = [&](KEL_InputStorage* s) {
                    ASSERT_NE(s, nullptr);
                    chain.push_back(s);
                    top = s;
                };
                if (stack == 1) {
                    push(KEL_InputStorageBuffer<KEL_InputStorage>::create(m, top, bs));
                    buffering = dynamic_cast<KEL_Bufferable*>(top);
                } else if (stack == 2) {
                    push(KEL_InputStorageBidirectionalBuffer<KEL_InputStorage>::create(m, top, bs));
                    buffering = dynamic_cast<KEL_Bufferable*>(top);
                } else if (stack == 3) {
                    push(KEL_InputStorageBuffer<KEL_InputStorage>::create(m, top, bs));
                    // Taken before the next layers go on, because top then refers to an object
                    // that is not the buffer.
                    buffering = dynamic_cast<KEL_Bufferable*>(top);
                    // The bounds satisfy 0 <= b <= e <= n. With n at 10 and b at 4, e lies between
                    // 4 and 10; when both are equal the window is empty.
                    const long long b = static_cast<long long>(rng() % n);
                    const long long e = b + static_cast<long long>(rng() % (n - b + 1));
                    push(KEL_InputStorageBound<KEL_InputStorage>::create(m, top, b, e));
                    push(KEL_MutexInputStorage::create(m, top));
                    // Positions in the stack count from the start of the window, so the model
                    // holds only the bytes inside it.
                    model.data.assign(data.begin() + b, data.begin() + e);
                } else if (stack == 4) {
                    push(KEL_MutexInputStorage::create(m, top));
                    push(KEL_MoveInMoveOutInputStorage<KEL_InputStorage>::create(m, top));
                } else if (stack == 5) {
                    const long long start = static_cast<long long>(rng() % n);
                    // This bound is created without limits and covers what lies between the
                    // current position and the end. The move must therefore come first, and the
                    // model drops the same number of bytes.
                    ASSERT_EQ(inner->move(start), start);
                    push(KEL_InputStorageBound<KEL_InputStorage>::create(m, top));
                    push(KEL_DataInput<KEL_InputStorage>::create(m, top, KEL_Endian::big));
                    model.data.erase(model.data.begin(), model.data.begin() + start);
                }
                if (::testing::Test::HasFatalFailure()) {
                    return;
                }
                // The stack number is below 7, so every pair of seed and stack has its own
                // operation seed. It does not depend on the base.
                run_input_ops(*top, model, seed * 7 + static_cast<unsigned>(stack), 150, buffering);
                // Outermost layer first, because each layer refers to the one below it. The layers
                // do not own what they wrap, so the base is destroyed separately afterwards and
                // the writer last.
                for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                    (*it)->destroy();
                }
                inner->destroy();
                if (writer != nullptr) {
                    writer->destroy();
                }
                EXPECT_EQ(m.live_blocks(), 0);
                if (::testing::Test::HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

// Output model: the bytes written so far (gaps are zeros) and the position.
struct OutputModel {
    Bytes data;
    long long pos = 0;
    long long capacity = -1;  // byte arrays never grow
    long long size() const { return static_cast<long long>(data.size()); }
    // Overwrites from the position and grows the data only for the part past the end. With a
    // capacity of 300 and the position at 295, writing 9 bytes stores 5. The position stays within
    // the size, and so within the capacity, which keeps the count from going negative.
    long write(const unsigned char* b, long n) {
        long long count = n;
        if (capacity >= 0) {
            count = std::min<long long>(n, capacity - pos);
        }
        if (pos + count > size()) {
            data.resize(static_cast<size_t>(pos + count), 0);
        }
        std::copy(b, b + count, data.begin() + pos);
        pos += count;
        return static_cast<long>(count);
    }
    // Like write() but without touching existing bytes: just the part past the end is filled, with
    // zeros. This is where skip() differs from move(), which cannot extend the data.
    long skip(long n) {
        long long count = n;
        if (capacity >= 0) {
            count = std::min<long long>(n, capacity - pos);
        }
        if (pos + count > size()) {
            data.resize(static_cast<size_t>(pos + count), 0);
        }
        pos += count;
        return static_cast<long>(count);
    }
    // Clamped to the size and not to the capacity, so the unused rest of a byte array cannot be
    // reached by moving.
    long long move(long long d) {
        const long long target = std::clamp(pos + d, 0LL, size());
        const long long moved = target - pos;
        pos = target;
        return moved;
    }
};

// Changes the caller's model in place, so that the final contents can be compared after the run. A
// byte is put, written or skipped in the real storage and in the model within the same step, and
// the results must agree.
void run_output_ops(KEL_OutputStorage& s, OutputModel& model, unsigned seed, int steps,
                    KEL_Bufferable* buffer = nullptr) {
    std::mt19937 rng(seed);
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
        const int op = static_cast<int>(rng() % 9);
        switch (op) {
            case 0: {
                const auto b = static_cast<unsigned char>(rng());
                // Only a byte array can be full. put() must then return -1, and the model is left
                // as it was.
                const bool full = model.capacity >= 0 && model.pos >= model.capacity;
                ASSERT_EQ(s.put(b), full ? -1 : b);
                if (!full) {
                    model.write(&b, 1);
                }
                break;
            }
            case 1: {
                // Lengths go up to 99, more than most of the buffer sizes and all of the block
                // sizes used, mixed with short writes of 1 to 9. A length of 0 can occur and must
                // return 0.
                const long len = static_cast<long>(rng() % 3 == 0 ? rng() % 100 : 1 + rng() % 9);
                const Bytes bytes = random_bytes(rng, static_cast<size_t>(len));
                ASSERT_EQ(s.write(bytes.data(), len), model.write(bytes.data(), len));
                break;
            }
            case 2: {
                const long len = static_cast<long>(rng() % 30);
                ASSERT_EQ(s.skip(len), model.skip(len));
                break;
            }
            case 3: {
                // Any distance from -60 to 60, whatever the size, so early steps on short data are
                // mostly clamped.
                const long long d = static_cast<long long>(rng() % 121) - 60;
                ASSERT_EQ(s.move(d), model.move(d));
                break;
            }
            case 4:
                ASSERT_TRUE(s.to_begin());
                model.pos = 0;
                break;
            case 5:
                ASSERT_TRUE(s.to_end());
                model.pos = model.size();
                break;
            case 6:
                ASSERT_EQ(s.size(), model.size());
                break;
            case 7: {
                // From -2 to two past the size, to touch both limits closely. The return value is
                // not compared, only the position that results.
                const long long off = static_cast<long long>(rng() % (model.size() + 5)) - 2;
                s.move_from_begin(off);
                model.pos = std::clamp(off, 0LL, model.size());
                break;
            }
            default:
                if (buffer != nullptr) {
                    if (rng() % 2 == 0) {
                        // Flushing in the middle of a sequence must succeed and must leave
                        // position, size and contents as the model has them.
                        ASSERT_TRUE(buffer->flush());
                    } else {
                        const long size = 1 + static_cast<long>(rng() % 64);
                        // Stricter than for input: an output buffer has to take exactly the size
                        // asked for.
                        ASSERT_EQ(buffer->set_buffer_size(size), size);
                    }
                }
                break;
        }
        // With a buffer on top, this position must include bytes that have not reached the inner
        // storage yet.
        ASSERT_EQ(s.position(), model.pos);
    }
}

// Reads the whole content in one call and expects it complete. It uses EXPECT because the ASSERT
// macros work only in functions that return void.
Bytes read_all(KEL_InputStorage& in) {
    Bytes got(static_cast<size_t>(in.size()));
    in.to_begin();
    EXPECT_EQ(in.read(got.data(), static_cast<long>(got.size())), static_cast<long>(got.size()));
    return got;
}

// Goes through 60 seeds and 6 kinds of storage with 200 steps each. The contents are compared at
// the end through a reader, and for files once more through a plain stream that does not use the
// storages at all.
TEST_F(StorageModel, EveryOutputStorageAndTheOutputBufferFollowTheModel) {
    const long buffer_sizes[] = {1, 2, 5, 16, 256};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        for (int kind = 0; kind < 6; ++kind) {
            // 0 memory, 1 file, 2 byte array, 3 buffer over memory, 4 buffer over file,
            // 5 wide-path file.
            SCOPED_TRACE("kind " + std::to_string(kind));
            TestManager m;
            // Draws only block and buffer sizes. The operations below start from the plain seed
            // for every kind, so the kinds begin with the same sequence.
            std::mt19937 rng(seed * 31 + static_cast<unsigned>(kind));
            OutputModel model;
            // Has to start as zeros: a byte array storage leaves skipped bytes as they were, while
            // the model expects zeros there.
            Bytes array(300, 0);
            const std::string file = dir_ + "/out" + std::to_string(files_++);
            KEL_OutputStorage* inner = nullptr;
            if (kind == 0 || kind == 3) {
                inner = KEL_MemoryOutputStorage::create(m, 1 + static_cast<long long>(rng() % 40));
            } else if (kind == 1 || kind == 4) {
                inner = KEL_FileOutputStorage::create(m, file.c_str());
            } else if (kind == 5) {
                inner = KEL_WFileOutputStorage::create(m, widen(file).c_str());
            } else {
                inner = KEL_ByteArrayOutputStorage::create(m, array.data(), 300);
                model.capacity = 300;
            }
            ASSERT_NE(inner, nullptr);
            KEL_OutputStorage* top = inner;
            KEL_OutputStorageBuffer<KEL_OutputStorage>* buffer = nullptr;
            if (kind == 3 || kind == 4) {
                buffer = KEL_OutputStorageBuffer<KEL_OutputStorage>::create(
                    m, inner, buffer_sizes[rng() % 5]);
                ASSERT_NE(buffer, nullptr);
                top = buffer;
            }
            // Starts from a clear status, so the check at the end concerns only the operations.
            m.clear_status();
            run_output_ops(*top, model, seed, 200, buffer);
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
            if (buffer != nullptr) {
                // Bytes still in the buffer must reach the inner storage before that is read back.
                // The result of close() shows whether this worked, so it is called explicitly and
                // not left to destroy().
                ASSERT_TRUE(buffer->close());
                buffer->destroy();
            }
            // A reader on a byte array would cover all 300 bytes, not just those written, so the
            // array itself is compared up to the model's size.
            if (kind == 2) {
                EXPECT_TRUE(std::equal(model.data.begin(), model.data.end(), array.begin()));
            } else {
                KEL_InputStorage* in = inner->create_input();
                ASSERT_NE(in, nullptr);
                EXPECT_EQ(read_all(*in), model.data);
                in->destroy();
            }
            inner->destroy();
            if (kind == 1 || kind == 4 || kind == 5) {
                // Read after the storage is destroyed, so this is what really ended up in the
                // file.
                EXPECT_EQ(slurp(file), model.data);
            }
            EXPECT_EQ(m.live_blocks(), 0);
            // Byte arrays are left out, because running into their capacity records an error as
            // part of normal behaviour. For the other kinds no operation, clamped moves included,
            // may leave one.
            if (kind != 2) {
                EXPECT_EQ(m.status().ext_code(), 0u);
            }
        }
    }
}

}  // namespace
}  // namespace kel
