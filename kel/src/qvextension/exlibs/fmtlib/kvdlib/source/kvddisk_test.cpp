/*
 * Checks KvdDisk in file and memory mode, mainly by running random operations on a store and on a
 * plain vector and comparing results, contents and size after each step. The remaining tests pin
 * down the edges: closed stores, bad arguments, names, file permissions, links and refused
 * allocations. File tests work inside a TempDir, and tests using a TestManager with inner scopes
 * or per-run stores check that no blocks stay live once the stores are gone.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvddisk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/framework/testing/kel_testmanager.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdkelallocator.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvdtestallocators.h"

namespace kvdlib {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Declared before the stores in each test, so it is destroyed after them and the directory goes
// once their files are closed.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char name[] = "/tmp/kvddisk-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~TempDir() {
        const std::string cmd = "rm -rf '" + path_ + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string file(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

Bytes fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The store's reads, writes and moves against a vector with a read position.
struct Model {
    Bytes data;
    std::int64_t position = 0;
};

// One pass of 2000 steps; the caller's generator is shared, so a second store continues the
// sequence instead of repeating it.
void runRandomSequence(KvdDisk& disk, std::mt19937& rng) {
    Model model;
    ASSERT_EQ(disk.open(), 0);
    for (int step = 0; step < 2000; ++step) {
        const long n = static_cast<long>(rng() % 9000);
        // Offsets reach up to 5999 past the end, which covers writes that leave a gap and reads
        // that find nothing.
        const long offset = static_cast<long>(rng() % (model.data.size() + 6000));
        Bytes in(static_cast<std::size_t>(n));
        for (auto& b : in) b = static_cast<std::uint8_t>(rng());
        // One spare byte of 0xEE follows the requested length, so out[expected] exists even for a
        // full read and shows any overrun.
        Bytes out(static_cast<std::size_t>(n) + 1, 0xEE);
        switch (rng() % 16) {
            case 0:
            case 1: {
                ASSERT_EQ(disk.write(in.data(), n, offset), n);
                // resize fills a gap with zeros, so the store has to read gaps back as zeros too.
                if (model.data.size() < static_cast<std::size_t>(offset + n)) {
                    model.data.resize(static_cast<std::size_t>(offset + n));
                }
                std::copy(in.begin(), in.end(), model.data.begin() + offset);
                break;
            }
            case 2:
            case 3:
            case 4:
                ASSERT_EQ(disk.write(in.data(), n, -1), n);
                model.data.insert(model.data.end(), in.begin(), in.end());
                break;
            case 5:
            case 6:
            case 7:
            case 8:
            case 9: {
                const bool atOffset = rng() % 2 == 0;
                // Otherwise -1 is passed and the read continues from the position left by earlier
                // steps; writes never move it in the model.
                if (atOffset) {
                    model.position = offset;
                }
                const std::int64_t left =
                    static_cast<std::int64_t>(model.data.size()) - model.position;
                const long expected =
                    left <= 0 ? 0 : static_cast<long>(std::min<std::int64_t>(n, left));
                ASSERT_EQ(disk.read(out.data(), n, atOffset ? offset : -1), expected);
                ASSERT_TRUE(expected == 0 || std::equal(out.begin(), out.begin() + expected,
                                                        model.data.begin() + model.position));
                EXPECT_EQ(out[static_cast<std::size_t>(expected)], 0xEE);
                model.position += expected;
                break;
            }
            case 10:
            case 11:
                ASSERT_EQ(disk.seek(offset), offset);
                model.position = offset;
                break;
            case 12:
                disk.rewind();
                model.position = 0;
                break;
            case 13:
                ASSERT_EQ(disk.reset(), 0);
                // reset reopens the store, which drops both contents and position.
                model = Model{};
                break;
            case 14:
                ASSERT_EQ(disk.remove(), 0);
                // remove leaves the store closed, so it must be opened again before the next step.
                ASSERT_EQ(disk.open(), 0);
                model = Model{};
                break;
            default:
                ASSERT_EQ(disk.size(), static_cast<std::int64_t>(model.data.size()));
                break;
        }
        ASSERT_EQ(disk.size(), static_cast<std::int64_t>(model.data.size())) << "step " << step;
    }
}

TEST(KvdDiskTest, RandomSequencesMatchAVectorOnFileAndMemoryStores) {
    TempDir dir;
    kel::testing::TestManager manager;
    KVD_KELAllocator allocator(manager);
    std::mt19937 rng(61);
    {
        // Both stores live in this scope so that their destructors run before the live blocks are
        // counted.
        KvdDisk file(allocator);
        ASSERT_EQ(file.initialize(dir.file("data_w0.tmp").c_str()), 0);
        runRandomSequence(file, rng);
        KvdDisk memory(allocator);
        ASSERT_EQ(memory.initialize(nullptr), 0);
        runRandomSequence(memory, rng);
    }
    EXPECT_EQ(manager.live_blocks(), 0);
}

TEST(KvdDiskTest, ClosedStoresBadArgumentsAndTheEndOfTheStore) {
    kel::testing::TestManager manager;
    KVD_KELAllocator allocator(manager);
    KvdDisk disk(allocator);
    std::uint8_t byte = 0;
    EXPECT_EQ(disk.read(&byte, 1, -1), -1);
    EXPECT_EQ(disk.write(&byte, 1, -1), -1);
    ASSERT_EQ(disk.open(), 0);
    EXPECT_EQ(disk.write(nullptr, 1, -1), -1);
    EXPECT_EQ(disk.write(&byte, -1, -1), -1);
    EXPECT_EQ(disk.read(&byte, -1, 0), -1);
    EXPECT_EQ(disk.write(&byte, 0, -1), 0);
    ASSERT_EQ(disk.write("abc", 3, -1), 3);
    // Reading at or beyond the end is an empty result, not an error.
    EXPECT_EQ(disk.read(&byte, 1, 3), 0);
    EXPECT_EQ(disk.read(&byte, 1, 100), 0);
    EXPECT_EQ(disk.seek(-1), -1);
    EXPECT_EQ(disk.close(), 0);
    EXPECT_EQ(disk.read(&byte, 1, 0), -1);
}

TEST(KvdDiskTest, MemoryModeNeedsTheImageLibraryAllocator) {
    testing::HeapAllocator heap;
    KvdDisk disk(heap);
    EXPECT_EQ(disk.open(), -1);
    EXPECT_EQ(disk.openForRead(), -1);
    // Without initialize the store is in memory mode, where remove succeeds with nothing to
    // delete.
    EXPECT_EQ(disk.remove(), 0);
}

TEST(KvdDiskTest, RemoveDeletesTheFileAndNeedsAName) {
    TempDir dir;
    testing::HeapAllocator heap;
    KvdDisk disk(heap);
    // initialize accepts an empty name; open and remove are what refuse it.
    ASSERT_EQ(disk.initialize(""), 0);
    EXPECT_EQ(disk.open(), -1);
    EXPECT_EQ(disk.remove(), -1);
    const std::string path = dir.file("data_i0.tmp");
    ASSERT_EQ(disk.initialize(path.c_str()), 0);
    ASSERT_EQ(disk.open(), 0);
    ASSERT_EQ(disk.write("page", 4, -1), 4);
    // Reopening for reading closes the written file without truncating it, so its 4 bytes give the
    // size.
    ASSERT_EQ(disk.openForRead(), 0);
    EXPECT_EQ(disk.size(), 4);
    EXPECT_EQ(disk.remove(), 0);
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    // The name is still set, so this failure comes from unlink finding no file.
    EXPECT_EQ(disk.remove(), -1);
}

TEST(KvdDiskTest, FilesAreOwnerOnlyAndNeverFollowALink) {
    TempDir dir;
    testing::HeapAllocator heap;
    KvdDisk disk(heap);
    // With no umask in the way, the permission bits seen below are the ones the store itself asks
    // for.
    const mode_t old = ::umask(0);
    const std::string path = dir.file("data_t0.tmp");
    ASSERT_EQ(disk.initialize(path.c_str()), 0);
    // The result is held until the umask is back, because a failing ASSERT leaves the test at
    // once.
    const int opened = disk.open();
    ::umask(old);
    ASSERT_EQ(opened, 0);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string target = dir.file("target");
    std::ofstream(target) << "keep";
    const std::string link = dir.file("data_s0_0.tmp");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(disk.initialize(link.c_str()), 0);
    EXPECT_EQ(disk.open(), -1);
    EXPECT_EQ(disk.openForRead(), -1);
    // Following the link would have let open truncate the target to nothing.
    EXPECT_EQ(fileBytes(target), (Bytes{'k', 'e', 'e', 'p'}));
}

TEST(KvdDiskTest, ATooLongNameIsRefusedAndTheStoreStaysClosedUntilAUsableOne) {
    TempDir dir;
    testing::HeapAllocator heap;
    KvdDisk disk(heap);
    const std::string first = dir.file("data_w1.tmp");
    ASSERT_EQ(disk.initialize(first.c_str()), 0);
    ASSERT_EQ(disk.open(), 0);
    ASSERT_EQ(disk.write("first", 5, -1), 5);
    // One character over the limit; the last check below shows that 1024 is still accepted.
    const std::string tooLong(1025, 'x');
    EXPECT_EQ(disk.initialize(tooLong.c_str()), -2);
    // open closes the first file before refusing, so the write that follows has nowhere to go.
    EXPECT_EQ(disk.open(), -1);
    EXPECT_EQ(disk.write("other", 5, -1), -1);
    EXPECT_EQ(fileBytes(first), (Bytes{'f', 'i', 'r', 's', 't'}));
    const std::string second = dir.file("data_w2.tmp");
    ASSERT_EQ(disk.initialize(second.c_str()), 0);
    EXPECT_EQ(disk.open(), 0);
    EXPECT_EQ(disk.initialize(std::string(1024, 'y').c_str()), 0);
}

TEST(KvdDiskTest, AllocationFailuresFailCleanly) {
    kel::testing::TestManager manager;
    KVD_KELAllocator allocator(manager);
    const Bytes bytes(10000, 0x42);
    // Counted over all runs, since a refused allocation may hit open in one run and a write in
    // another; each must occur at least once.
    int refusedOpens = 0;
    int shortWrites = 0;
    kel::testing::for_each_allocation_failure([&](unsigned long) {
        KvdDisk disk(allocator);
        if (disk.open() != 0) {
            ++refusedOpens;
            EXPECT_FALSE(disk.isOpen());
            return;
        }
        const long put = disk.write(bytes.data(), static_cast<long>(bytes.size()), -1);
        // Lies past the first 10000 bytes, so it also needs room for the gap; the full size would
        // be 20000 + 100.
        const long far = disk.write(bytes.data(), 100, 20000);
        if (put != static_cast<long>(bytes.size()) || far != 100) {
            ++shortWrites;
        }
        EXPECT_LE(disk.size(), 20100);
    });
    EXPECT_GT(refusedOpens, 0);
    EXPECT_GT(shortWrites, 0);
    EXPECT_EQ(manager.live_blocks(), 0);
}

}  // namespace
}  // namespace kvdlib
