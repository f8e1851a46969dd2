/*
 * Checks the input and output buffering decorators, and the memory window they are built on,
 * against the storages beneath them. The input tests run over a 3000-byte array behind a counting
 * decorator, which shows whether a read or move was answered from memory or reached the storage.
 * The output tests write through a 16-byte buffer and mostly compare the inner storage's bytes
 * after a call that flushes. Each fixture finishes by requiring that no block of its manager is
 * still alive.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "kel/src/framework/io/public/kel_bufferedinput.h"
#include "kel/src/framework/io/public/kel_bufferedoutput.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/io/public/kel_bytearrayoutputstorage.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/testing/kel_testmanager.h"

namespace kel {
namespace {

using testing::TestManager;
using Bytes = std::vector<unsigned char>;
using StorageBuffer = KEL_InputStorageBuffer<KEL_InputStorage>;
using Bidirectional = KEL_InputStorageBidirectionalBuffer<KEL_InputStorage>;
using OutBuffer = KEL_OutputStorageBuffer<KEL_OutputStorage>;

// Counts what reaches the inner storage.
class Spy : public KEL_Decorator<KEL_Pointer<KEL_InputStorage>> {
public:
    using KEL_Decorator::KEL_Decorator;
    // The pointer is wrapped here, so tests can hand over the fixture's storage directly.
    static Spy* create(KEL_Manager& m, KEL_InputStorage* inner) {
        return KEL_ObjectCreator<Spy>::create(m, KEL_Pointer<KEL_InputStorage>(inner));
    }
    long read(unsigned char* buffer, long n) override {
        ++reads;
        asked.push_back(n);
        return inner_->read(buffer, n);
    }
    long long move(long long d) override {
        ++moves;
        return inner_->move(d);
    }
    // Counted together with move(), as both shift the inner position without delivering bytes.
    long skip(long n) override {
        ++moves;
        return inner_->skip(n);
    }
    bool to_begin() override {
        ++moves;
        return inner_->to_begin();
    }
    void reset() {
        reads = moves = 0;
        asked.clear();
    }
    int reads = 0;
    int moves = 0;
    std::vector<long> asked;
};

class InputBuffer : public ::testing::Test {
protected:
    void SetUp() override {
        data_.resize(3000);
        for (size_t i = 0; i < data_.size(); ++i) {
            // i * 13 alone repeats every 256 bytes; the i / 251 term makes bytes 256 or 1024 apart
            // differ, so a window that is off by such a distance gives a wrong value and not a
            // lucky match.
            data_[i] = static_cast<unsigned char>(i * 13 + i / 251);
        }
        storage_ = KEL_ByteArrayInputStorage::create(m_, data_.data(), 3000LL);
        ASSERT_NE(storage_, nullptr);
        spy_ = Spy::create(m_, storage_);
        ASSERT_NE(spy_, nullptr);
    }
    // The spy reads through the storage, so it goes first; the leak check comes after both.
    void TearDown() override {
        spy_->destroy();
        storage_->destroy();
        EXPECT_EQ(m_.live_blocks(), 0);
    }

    TestManager m_;
    Bytes data_;
    KEL_ByteArrayInputStorage* storage_ = nullptr;
    Spy* spy_ = nullptr;
};

TEST_F(InputBuffer, SmallReadsRefillOnceAndLargeOnesBypassTheMemory) {
    auto* b = StorageBuffer::create(m_, spy_, 1024);
    ASSERT_NE(b, nullptr);
    Bytes got(3000);
    EXPECT_EQ(b->read(got.data(), 10), 10);
    // Ten bytes were wanted, but the refill asks for the full memory size.
    EXPECT_EQ(spy_->asked, std::vector<long>{1024});
    // 1014 of the 1024 bytes are still held. A read may be short, so the test requires only those
    // and compares whatever arrived.
    const long r = b->read(got.data() + 10, 2000);
    EXPECT_GE(r, 1014);
    EXPECT_LE(spy_->reads, 2);  // the held bytes plus at most one inner read
    EXPECT_EQ(std::memcmp(got.data(), data_.data(), static_cast<size_t>(10 + r)), 0);

    // A read of exactly the buffer size with nothing held goes straight through.
    b->to_end();
    // Puts the position at 1976, exactly one memory size before the end.
    b->move(-1024);
    spy_->reset();
    EXPECT_EQ(b->read(got.data(), 1024), 1024);
    EXPECT_EQ(spy_->asked, std::vector<long>{1024});
    EXPECT_EQ(b->get(), -1);
    EXPECT_EQ(b->read(got.data(), 1), 0);
    b->destroy();
}

TEST_F(InputBuffer, MovesInsideTheMemoryNeedNoInnerCall) {
    auto* b = StorageBuffer::create(m_, spy_, 1024);
    ASSERT_NE(b, nullptr);
    Bytes ten(10);
    b->read(ten.data(), 10);
    spy_->reset();
    // The refill holds [0, 1024) and the position is 10, so both this move and the return to the
    // start stay inside it.
    EXPECT_EQ(b->move(-5), -5);
    EXPECT_EQ(b->get(), data_[5]);
    EXPECT_TRUE(b->to_begin());
    EXPECT_EQ(spy_->moves + spy_->reads, 0);
    EXPECT_EQ(b->get(), data_[0]);

    // The get() above left the position at 1, so this lands on 1500, outside the held bytes.
    EXPECT_EQ(b->move(1499), 1499);
    EXPECT_EQ(b->position(), 1500);
    spy_->reset();
    EXPECT_EQ(b->move(-1400), -1400);  // before the held bytes
    EXPECT_GT(spy_->moves, 0);
    EXPECT_EQ(b->get(), data_[100]);
    // From 101 to 1201, so that the start of the data is no longer held.
    b->move(1100);
    spy_->reset();
    EXPECT_TRUE(b->to_begin());  // past the first 1024 bytes: the inner storage moves
    EXPECT_GT(spy_->moves, 0);
    EXPECT_EQ(b->get(), data_[0]);

    // The offset is cut to the size: the call reports failure, yet the position is left at the
    // end, 3000.
    EXPECT_FALSE(b->move_from_begin(5000));
    EXPECT_EQ(b->position(), 3000);
    EXPECT_TRUE(b->move_from_end(-10));
    EXPECT_EQ(b->position(), 2990);
    EXPECT_EQ(b->get(), data_[2990]);
    b->destroy();
}

TEST_F(InputBuffer, CloseGivesTheReadAheadBack) {
    auto* b = StorageBuffer::create(m_, spy_, 1024);
    ASSERT_NE(b, nullptr);
    Bytes ten(10);
    b->read(ten.data(), 10);
    // The inner storage is a whole refill ahead of the reader, 1024 against 10; close() must move
    // it back by 1014 so that a later user of the storage goes on at the right byte.
    EXPECT_EQ(storage_->position(), 1024);
    EXPECT_TRUE(b->close());
    EXPECT_EQ(storage_->position(), 10);
    EXPECT_TRUE(b->closed());
    EXPECT_EQ(b->get(), -1);  // closed: nothing more to read, and no crash
    EXPECT_EQ(b->read(ten.data(), 10), 0);
    // Closing twice is allowed and still reports success.
    EXPECT_TRUE(b->close());
    b->destroy();
    // A memory size of 0 is refused, and no buffer object comes back.
    EXPECT_EQ(StorageBuffer::create(m_, spy_, 0), nullptr);
    EXPECT_STREQ(m_.status().message(), "KEL_StreamBuffer::initial_allocate()");
}

TEST_F(InputBuffer, SequentialBufferMovesBackOnlyInsideItsMemory) {
    // Presents the spy as a plain sequential stream, so the buffer above has no backward move to
    // call and can go back only within its own memory.
    auto* stream = KEL_Decorator<KEL_Pointer<KEL_InputStream>>::create(m_, spy_);
    ASSERT_NE(stream, nullptr);
    auto* b = KEL_InputStreamBuffer<KEL_InputStream>::create(m_, stream, 64);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->skip(10), 10);
    EXPECT_EQ(b->get(), data_[10]);
    // The position is 11 and the memory begins at 0, so only 11 of the 100 are possible.
    EXPECT_EQ(b->move(-100), -11);  // not before the first byte held
    EXPECT_EQ(b->get(), data_[0]);
    // From 1 to 71, which passes the first 64 bytes and makes the memory start again at 64; after
    // the next get() the position is 72, which leaves 8 bytes to go back.
    EXPECT_EQ(b->move(70), 70);
    EXPECT_EQ(b->get(), data_[71]);
    EXPECT_EQ(b->move(-100), -8);  // the memory now starts at 64
    b->destroy();
    stream->destroy();
}

TEST_F(InputBuffer, BidirectionalBufferKeepsBytesBehindThePosition) {
    auto* b = Bidirectional::create(m_, spy_, 1024);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->move(2000), 2000);
    Bytes got(100);
    spy_->reset();
    // Half the memory is 512, so the refill steps back by 512 - 100 = 412 and the window becomes
    // [1588, 2612).
    EXPECT_EQ(b->read(got.data(), 100), 100);
    EXPECT_EQ(std::memcmp(got.data(), &data_[2000], 100), 0);
    EXPECT_TRUE(b->is_in_buffer(1588));
    // The end itself counts as inside, although no byte is held there.
    EXPECT_TRUE(b->is_in_buffer(2612));
    EXPECT_FALSE(b->is_in_buffer(1587));
    spy_->reset();
    EXPECT_EQ(b->move(-300), -300);
    EXPECT_EQ(b->get(), data_[1800]);
    EXPECT_EQ(spy_->reads + spy_->moves, 0);

    // A refill just behind the window reads only the gap in front of what it still holds.
    EXPECT_EQ(b->move(1588 - 1801 - 1), -214);
    spy_->reset();
    EXPECT_EQ(b->get(), data_[1587]);
    ASSERT_EQ(spy_->asked.size(), 1u);
    // For one byte the refill steps back 511, to 1076. Bytes from 1588 on are still in memory, so
    // only the gap of 512 is read and the rest is shifted behind it.
    EXPECT_LT(spy_->asked[0], 1024);
    // Steps through the joined window and beyond its end at 2100, where a wrongly shifted byte
    // would show.
    for (long long p = 1587; p < 2612; p += 97) {
        b->move(p - b->position());
        ASSERT_EQ(b->get(), data_[static_cast<size_t>(p)]) << p;
    }
    b->destroy();
}

// Resizing keeps the unread bytes and must never make a backward move read bytes the new
// memory does not have.
TEST_F(InputBuffer, ResizeKeepsUnreadBytesAndBackwardMovesStayCorrect) {
    // Both buffer kinds run through the same steps, as each keeps its own record of what the
    // memory holds.
    for (bool bidirectional : {false, true}) {
        KEL_MovableInputStreamBuffer<KEL_InputStorage>* b =
            bidirectional ? static_cast<KEL_MovableInputStreamBuffer<KEL_InputStorage>*>(
                                Bidirectional::create(m_, spy_, 64))
                          : StorageBuffer::create(m_, spy_, 64);
        ASSERT_NE(b, nullptr);
        Bytes got(20);
        b->read(got.data(), 20);
        EXPECT_EQ(b->set_buffer_size(256), 256);
        EXPECT_EQ(b->buffer_size(), 256);
        EXPECT_EQ(b->get(), data_[20]);
        // From 21 back to 6. Only the unread bytes from 20 on were copied to the new memory, so
        // the byte at 6 has to be read from the storage again; the new memory has zeros there.
        EXPECT_EQ(b->move(-15), -15);
        EXPECT_EQ(b->get(), data_[6]);
        // Smaller than what is held: refused, the old size stays.
        b->move(30);
        // Removes any earlier status, so the code checked below belongs to the refused resize.
        m_.clear_status();
        // One byte less than the unread part can never hold it, whatever lies before the position.
        const long held = static_cast<long>(b->buffer_end() - b->buffer_current());
        EXPECT_EQ(b->set_buffer_size(held - 1), 256);
        EXPECT_EQ(m_.status().ext_code(), KEL_ERROR_INVALID_PARAM);
        EXPECT_EQ(b->get(), data_[37]);
        b->destroy();
        // Both passes share one storage, so it is put back to 0 for the second.
        spy_->to_begin();
    }
}

// After a resize the window holds only the unread bytes; reading on past them must go on
// reading the storage instead of stopping at the end of that short window.
TEST_F(InputBuffer, BidirectionalReadsOnPastAShortWindow) {
    auto* b = Bidirectional::create(m_, spy_, 64);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->get(), data_[0]);
    EXPECT_EQ(b->move(55), 55);
    // At position 56 of a 64-byte window, 8 unread bytes remain. The refill steps back to 0, so it
    // has to read the gap in front of them and also the room behind them to deliver 20.
    EXPECT_EQ(b->set_buffer_size(182), 182);
    Bytes next(20);
    EXPECT_EQ(b->read(next.data(), 20), 20);
    EXPECT_EQ(std::memcmp(next.data(), &data_[56], 20), 0);
    b->destroy();
}

TEST(StreamBuffer, ResizeKeepsUnreadBytesAtTheirOffsets) {
    TestManager m;
    // Opens the protected window to the test, so that its limits can be set without any stream.
    struct Window : KEL_StreamBuffer {
        using KEL_StreamBuffer::KEL_StreamBuffer;
        void set(long long b, long long c, long long e) {
            buffer_begin_ = b;
            buffer_current_ = c;
            buffer_end_ = e;
        }
        unsigned char* memory() const { return buffer_; }
    };
    {
        Window w(m);
        EXPECT_FALSE(w.initial_allocate(0));
        EXPECT_EQ(m.status().ext_code(), KEL_ERROR_INVALID_PARAM);
        EXPECT_EQ(w.memory(), nullptr);
        ASSERT_TRUE(w.initial_allocate(8));
        std::iota(w.memory(), w.memory() + 8, 1);
        // Begin 100, position 103 and end 106 put the unread bytes 4, 5, 6 at offsets 3 to 5.
        w.set(100, 103, 106);
        EXPECT_EQ(w.set_buffer_size(16), 16);
        // Offsets 0 to 2 come out as zeros: those bytes were already passed and are not copied,
        // but the unread ones keep their place.
        const unsigned char want[8] = {0, 0, 0, 4, 5, 6, 0, 0};
        EXPECT_EQ(std::memcmp(w.memory(), want, 8), 0);
        // 6 bytes of the window must fit: 5 would overrun.
        unsigned char* before = w.memory();
        EXPECT_EQ(w.set_buffer_size(5), 16);
        EXPECT_EQ(w.memory(), before);
        EXPECT_EQ(w.set_buffer_size(6), 6);
    }
    // Checked outside the inner scope, once the window's destructor has freed its memory.
    EXPECT_EQ(m.live_blocks(), 0);
}

class OutputBuffer : public ::testing::Test {
protected:
    void SetUp() override {
        inner_ = KEL_MemoryOutputStorage::create(m_, 32);
        ASSERT_NE(inner_, nullptr);
        buffer_ = OutBuffer::create(m_, inner_, 16);
        ASSERT_NE(buffer_, nullptr);
    }
    // Destroying the buffer can still flush into the inner storage, so the storage must outlive
    // it. A test that destroys the buffer itself sets the pointer to null.
    void TearDown() override {
        if (buffer_ != nullptr) {
            buffer_->destroy();
        }
        inner_->destroy();
        EXPECT_EQ(m_.live_blocks(), 0);
    }
    // Reads the inner storage directly, so bytes still held by the buffer do not appear.
    Bytes inner_bytes() {
        KEL_InputStorage* in = inner_->create_input();
        Bytes got(static_cast<size_t>(in->size()));
        in->read(got.data(), static_cast<long>(got.size()));
        in->destroy();
        return got;
    }
    static Bytes counting(int n, int from) {
        Bytes v(static_cast<size_t>(n));
        std::iota(v.begin(), v.end(), static_cast<unsigned char>(from));
        return v;
    }

    TestManager m_;
    KEL_MemoryOutputStorage* inner_ = nullptr;
    OutBuffer* buffer_ = nullptr;
};

TEST_F(OutputBuffer, SmallWritesWaitInMemoryUntilFlushed) {
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(buffer_->put(static_cast<unsigned char>(i)), i);
    }
    EXPECT_EQ(inner_->size(), 0);
    // size() flushes first, which is why the inner size changes from 0 to 10 between these checks.
    EXPECT_EQ(buffer_->size(), 10);
    EXPECT_EQ(inner_->size(), 10);
    const Bytes big = counting(16, 50);
    EXPECT_EQ(buffer_->write(big.data(), 16), 16);  // as large as the memory: straight through
    EXPECT_FALSE(buffer_->written());
    EXPECT_EQ(inner_->size(), 26);
    EXPECT_TRUE(buffer_->close());
    EXPECT_EQ(buffer_->put(1), -1);
    EXPECT_EQ(buffer_->write(big.data(), 3), 0);
    buffer_->destroy();
    buffer_ = nullptr;
    EXPECT_EQ(m_.status().ext_code(), 0u);
    EXPECT_EQ(KEL_OutputStorageBuffer<KEL_OutputStorage>::create(m_, nullptr, 16), nullptr);
    EXPECT_STREQ(m_.status().message(), "KEL_OutputStorageDecorator::initiate()");
}

TEST_F(OutputBuffer, MovingBackInsideHeldBytesOverwritesThem) {
    const Bytes first = counting(10, 1);
    const Bytes two = {0xA1, 0xA2};
    buffer_->write(first.data(), 10);
    // Back to position 6 with ten bytes held; the two new bytes replace 7 and 8, and the held end
    // stays at 10 so that 9 and 10 survive.
    EXPECT_EQ(buffer_->move(-4), -4);
    buffer_->write(two.data(), 2);
    EXPECT_TRUE(buffer_->close());
    EXPECT_EQ(inner_bytes(), (Bytes{1, 2, 3, 4, 5, 6, 0xA1, 0xA2, 9, 10}));
}

TEST_F(OutputBuffer, LargeWriteAfterMovingBackFlushesAndLandsAtThePosition) {
    const Bytes first = counting(10, 1);
    const Bytes twenty = counting(20, 100);
    buffer_->write(first.data(), 10);
    buffer_->move(-4);
    // Room behind position 6 is 10, too little for 20. The flush writes all ten bytes and steps
    // the inner storage back to 6, then the new bytes go straight through and end at 26.
    EXPECT_EQ(buffer_->write(twenty.data(), 20), 20);
    EXPECT_EQ(inner_->position(), 26);
    EXPECT_EQ(buffer_->position(), 26);
    Bytes want(first.begin(), first.begin() + 6);
    want.insert(want.end(), twenty.begin(), twenty.end());
    EXPECT_EQ(inner_bytes(), want);
    // Past the end the inner storage decides: it stops at its size.
    EXPECT_EQ(buffer_->move(5), 0);
    EXPECT_EQ(buffer_->position(), 26);
}

// A gap made in memory is zeros, not whatever an earlier flush left there; bytes already
// written that a skip passes over stay as they were.
TEST_F(OutputBuffer, GapsAreZerosAndSkipsKeepWrittenBytes) {
    const Bytes ff(10, 0xFF);
    buffer_->write(ff.data(), 10);
    ASSERT_TRUE(buffer_->flush());
    // The memory still contains the flushed 0xFF bytes, so the gap has to be cleared explicitly.
    EXPECT_EQ(buffer_->skip(5), 5);
    EXPECT_EQ(buffer_->write(nullptr, 2), 2);
    buffer_->put(0x11);
    EXPECT_TRUE(buffer_->to_begin());
    // Position 4 lies inside the 18 bytes written, so this skip only moves.
    EXPECT_EQ(buffer_->skip(4), 4);
    buffer_->put(0x22);
    EXPECT_TRUE(buffer_->close());
    Bytes want(18, 0);
    std::fill(want.begin(), want.begin() + 10, 0xFF);
    want[4] = 0x22;
    want[17] = 0x11;
    EXPECT_EQ(inner_bytes(), want);
}

TEST_F(OutputBuffer, ReaderMadeThroughTheBufferSeesHeldBytes) {
    const Bytes three = {7, 8, 9};
    buffer_->write(three.data(), 3);
    KEL_InputStorage* in = buffer_->create_input();
    ASSERT_NE(in, nullptr);
    // create_input() flushes first, so the three held bytes are already in the storage.
    EXPECT_EQ(in->size(), 3);
    EXPECT_EQ(in->get(), 7);
    in->destroy();
}

TEST_F(OutputBuffer, ResizeWithHeldBytesLosesNothing) {
    const Bytes first = counting(12, 1);
    buffer_->write(first.data(), 12);
    buffer_->move(-6);
    // Twelve held bytes cannot fit into 4, so they are flushed before the memory is replaced; the
    // position stays at 6 and not at 12.
    EXPECT_EQ(buffer_->set_buffer_size(4), 4);
    EXPECT_EQ(buffer_->position(), 6);
    buffer_->put(0xEE);
    EXPECT_TRUE(buffer_->close());
    Bytes want = first;
    want[6] = 0xEE;
    EXPECT_EQ(inner_bytes(), want);
}

TEST(OutputBufferFailure, ShortInnerWritePullsThePositionBack) {
    TestManager m;
    unsigned char array[6] = {};
    auto* inner = KEL_ByteArrayOutputStorage::create(m, array, 6LL);
    ASSERT_NE(inner, nullptr);
    auto* b = OutBuffer::create(m, inner, 4);
    ASSERT_NE(b, nullptr);
    const unsigned char three[3] = {1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        // With a memory of 4, each later write first flushes the three bytes before it. Two
        // flushes fill the storage's 6 bytes.
        EXPECT_EQ(b->write(three, 3), 3);  // the third lands in memory behind a full storage
    }
    EXPECT_EQ(b->position(), 9);
    EXPECT_FALSE(b->flush());
    EXPECT_EQ(b->position(), 6);  // pulled back to what the storage took
    EXPECT_EQ(m.status().ext_code(), KEL_ERROR_IO_ERROR);
    EXPECT_EQ(b->size(), 6);
    b->put(9);
    // The extra byte has no room in the storage either, so close() reports the failed flush.
    EXPECT_FALSE(b->close());
    EXPECT_EQ(inner->size(), 6);
    b->destroy();
    inner->destroy();
    EXPECT_EQ(m.live_blocks(), 0);
}

}  // namespace
}  // namespace kel
