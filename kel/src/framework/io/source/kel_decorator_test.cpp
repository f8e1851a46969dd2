/*
 * Exercises the io decorators, bounded windows, locking, typed data and multi-page storages,
 * mostly over small in-memory storages. The tests release their objects by hand, and the
 * live_blocks() checks then expect the test manager to hold nothing. Many checks read bytes whose
 * value equals their offset, so the value shows where a reader really stood. Refusals are told
 * apart by the message left in the manager's status, which keeps the first error until it is
 * cleared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/io/public/kel_asynchronizedinput.h"
#include "kel/src/framework/io/public/kel_boundedinput.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/io/public/kel_bytearrayoutputstorage.h"
#include "kel/src/framework/io/public/kel_datainput.h"
#include "kel/src/framework/io/public/kel_dataoutput.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/io/public/kel_mutexinputstorage.h"
#include "kel/src/framework/io/public/kel_writemultipagestorage.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/framework/testing/kel_testmanager.h"

namespace kel {
namespace {

using testing::TestManager;

// 0, 1, 2, ... 99 over a byte array.
class Hundred : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 100; ++i) {
            bytes_[i] = static_cast<unsigned char>(i);
        }
        storage_ = KEL_ByteArrayInputStorage::create(m_, bytes_, 100);
        ASSERT_NE(storage_, nullptr);
    }
    void TearDown() override {
        // The storage goes before the blocks are counted, so a test must already have destroyed
        // every decorator it made.
        storage_->destroy();
        EXPECT_EQ(m_.live_blocks(), 0);
    }

    TestManager m_;
    unsigned char bytes_[100];
    KEL_ByteArrayInputStorage* storage_ = nullptr;
};

TEST_F(Hundred, DecoratorForgetsInnerOnTerminateAndRefusesNull) {
    auto* d = KEL_Decorator<KEL_Pointer<KEL_InputStorage>>::create(m_, storage_);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->get(), 0);
    // The decorator has no position of its own here: stepping back through it moves the inner
    // storage to 0 again.
    EXPECT_TRUE(d->unget());
    EXPECT_EQ(storage_->position(), 0);
    EXPECT_TRUE(d->terminate());
    EXPECT_TRUE(d->closed());
    // Terminating the decorator only cuts its link; the inner storage stays open for the fixture
    // to destroy.
    EXPECT_FALSE(storage_->closed());
    d->destroy();

    // Braced initializers are evaluated in the order written, so the three creations run from the
    // plain stream to the storage, and the message expected below is that of the plain stream.
    struct Case {
        bool made;
        const char* text;
    } cases[] = {
        {KEL_Decorator<KEL_Pointer<KEL_InputStream>>::create(m_, nullptr) != nullptr,
         "KEL_InputStreamDecorator::initiate()"},
        {KEL_Decorator<KEL_Pointer<KEL_MovableInputStream>>::create(m_, nullptr) != nullptr,
         "KEL_MovableInputStreamDecorator::initiate()"},
        {KEL_Decorator<KEL_Pointer<KEL_InputStorage>>::create(m_, nullptr) != nullptr,
         "KEL_InputStorageDecorator::initiate()"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.made);
    }
    // First error wins: the first refusal is the one recorded.
    EXPECT_STREQ(m_.status().message(), cases[0].text);
}

TEST_F(Hundred, StreamBoundCutsReadsButNotPositions) {
    storage_->move(20);
    auto* b = KEL_InputStreamBound<KEL_InputStorage>::create(m_, storage_, 10);
    ASSERT_NE(b, nullptr);
    unsigned char buf[50];
    // Fifty bytes are asked for but the bound allows ten, which are the inner bytes 20 to 29.
    EXPECT_EQ(b->read(buf, 50), 10);
    EXPECT_EQ(buf[0], 20);
    EXPECT_EQ(b->get(), -1);
    // The bound limits how much can be read but does not shift positions, so this is the inner
    // storage's 30 and not 10.
    EXPECT_EQ(b->position(), 30);
    EXPECT_EQ(b->skip(5), 0);
    b->destroy();
    EXPECT_EQ(KEL_InputStreamBound<KEL_InputStorage>::create(m_, storage_, -1), nullptr);
    EXPECT_STREQ(m_.status().message(), "KEL_InputStreamBound::initiate()");
}

TEST_F(Hundred, StorageBoundIsAWholeStorageOverTheRest) {
    storage_->move(30);
    auto* b = KEL_InputStorageBound<KEL_InputStorage>::create(m_, storage_);
    ASSERT_NE(b, nullptr);
    // With no range given, the window runs from the inner position to the inner end, here [30,
    // 100).
    EXPECT_EQ(b->size(), 70);
    EXPECT_FALSE(b->unget());  // at the beginning: no move
    EXPECT_EQ(storage_->position(), 30);
    EXPECT_TRUE(b->to_end());
    EXPECT_EQ(b->position(), 70);
    EXPECT_TRUE(b->is_eos());
    // The result is the distance really moved: from 70 the window's start is only 70 back, however
    // far the caller asked to go.
    EXPECT_EQ(b->move(-100), -70);
    EXPECT_EQ(b->get(), 30);

    // Cutting the window behind the position leaves the reader at the new end.
    b->move_from_begin(8);
    EXPECT_TRUE(b->set_bound(5));
    EXPECT_EQ(b->position(), 5);
    EXPECT_TRUE(b->is_eos());
    // The reader stood at 8 in the window, inner 38, and was pulled back to 5, which is inner 30 +
    // 5.
    EXPECT_EQ(storage_->position(), 35);
    // A new absolute window that still holds the position keeps it.
    EXPECT_TRUE(b->set_bound(32LL, 60LL));
    // The inner position stays at 35 while the window start goes from 30 to 32, so the relative
    // position becomes 35 - 32 = 3. The new size is 60 - 32 = 28.
    EXPECT_EQ(b->position(), 3);
    EXPECT_EQ(b->size(), 28);
    EXPECT_EQ(b->get(), 35);
    b->destroy();
}

// Both windows over [20, 50): the storage moves start and end at the window's edges, never at
// the inner storage's.
TEST_F(Hundred, WindowMovesStayInsideTheWindow) {
    using Movable = KEL_MovableInputStreamBound<KEL_InputStorage>;
    using Storage = KEL_InputStorageBound<KEL_InputStorage>;
    // The full storage window is driven through a pointer to the movable one, so both must give
    // the same answers to the same calls.
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole);
        Movable* w = whole ? Storage::create(m_, storage_, 20LL, 50LL)
                           : Movable::create(m_, storage_, 20LL, 50LL);
        ASSERT_NE(w, nullptr);
        // Moves off the start first, so that the following move_from_begin(0) has something to
        // undo.
        EXPECT_EQ(w->skip(7), 7);
        EXPECT_TRUE(w->move_from_begin(0));
        EXPECT_EQ(w->position(), 0);
        EXPECT_EQ(w->get(), 20);
        EXPECT_TRUE(w->move_from_begin(100));  // clamped to the end
        // The window is 50 - 20 = 30 bytes long, and 30 is a valid position at which nothing is
        // left to read.
        EXPECT_EQ(w->position(), 30);
        EXPECT_TRUE(w->is_eos());
        EXPECT_EQ(w->get(), -1);
        EXPECT_TRUE(w->to_begin());
        EXPECT_FALSE(w->is_eos());
        EXPECT_EQ(w->get(), 20);
        EXPECT_TRUE(w->move_from_end(-1));
        // The window's last byte lies at inner offset 49; counting from the inner storage's end
        // would give 99.
        EXPECT_EQ(w->get(), 49);
        EXPECT_TRUE(w->to_begin());
        EXPECT_TRUE(w->to_end());
        EXPECT_EQ(storage_->position(), 50);
        w->destroy();
    }
}
TEST_F(Hundred, MoveInMoveOutReadersKeepTheirOwnPositions) {
    // Parks the shared storage away from both readers, so that a position left behind by either of
    // them shows up as something other than 50.
    storage_->move(50);
    auto* a = KEL_MoveInMoveOutInputStorage<KEL_InputStorage>::create(m_, storage_, 10LL);
    auto* b = KEL_MoveInMoveOutInputStorage<KEL_InputStorage>::create(m_, storage_, 70LL);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    unsigned char two[2];
    for (int i = 0; i < 5; ++i) {
        // Reader a takes one byte and then two in each round, so it starts round i at 10 + 3 * i
        // and the last byte of its pair is 12 + 3 * i. Reader b reads two and skips two, which
        // gives 70 + 4 * i.
        EXPECT_EQ(a->get(), 10 + 3 * i);
        EXPECT_EQ(b->read(two, 2), 2);
        EXPECT_EQ(two[0], 70 + 4 * i);
        EXPECT_EQ(a->read(two, 2), 2);
        EXPECT_EQ(two[1], 12 + 3 * i);
        EXPECT_EQ(b->skip(2), 2);
        // Checked after calls from both readers: each must have put the shared position back.
        EXPECT_EQ(storage_->position(), 50);
    }
    EXPECT_TRUE(b->move_from_end(-1));
    EXPECT_EQ(b->get(), 99);
    EXPECT_TRUE(b->is_eos());
    EXPECT_EQ(b->get(), -1);
    b->destroy();
    a->destroy();
    // The first error is the one kept, so an error from reading at the end could hide the refusal
    // tested next.
    m_.clear_status();
    EXPECT_EQ(KEL_MoveInMoveOutInputStorage<KEL_InputStorage>::create(m_, storage_, -1LL), nullptr);
    EXPECT_STREQ(m_.status().message(), "KEL_MoveInMoveOutMovableInputStream::initiate()");
}

TEST_F(Hundred, LockingStorageAnswersOpenAndIsTheReadersLock) {
    auto* locked = KEL_MutexInputStorage::create(m_, storage_);
    ASSERT_NE(locked, nullptr);
    // Only the inner storage is terminated; the locking one must still call itself open.
    storage_->terminate();  // the array is gone
    EXPECT_FALSE(locked->closed());
    locked->destroy();
    EXPECT_EQ(KEL_MutexInputStorage::create(m_, nullptr), nullptr);
    EXPECT_STREQ(m_.status().message(), "KEL_InputStorageDecorator::initiate()");
}

// Two threads read through their own move-in/move-out readers and by locking the shared
// storage themselves; neither may ever see the other's position.
TEST(LockingStorage, TwoThreadsNeverSeeEachOthersPosition) {
    TestManager m;
    std::vector<unsigned char> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The i / 256 term shifts the pattern in each block of 256 bytes. Offsets 0 and 256 would
        // otherwise both hold 0, but now hold 0 and 1, so a read from the wrong block is noticed.
        bytes[i] = static_cast<unsigned char>(i * 7 + i / 256);
    }
    auto* storage = KEL_ByteArrayInputStorage::create(m, bytes.data(), 4096LL);
    ASSERT_NE(storage, nullptr);
    auto* locked = KEL_MutexInputStorage::create(m, storage);
    ASSERT_NE(locked, nullptr);
    KEL_MoveInMoveOutInputStorage<KEL_InputStorage>* readers[2] = {
        KEL_MoveInMoveOutInputStorage<KEL_InputStorage>::create(m, locked, 0LL),
        KEL_MoveInMoveOutInputStorage<KEL_InputStorage>::create(m, locked, 2048LL)};
    ASSERT_NE(readers[0], nullptr);
    ASSERT_NE(readers[1], nullptr);
    // Each thread writes its own slot only, and the slots are read after both joins, so the
    // counters need no lock.
    int mismatches[2] = {0, 0};
    auto work = [&](int t) {
        unsigned char four[4];
        for (int round = 0; round < 2000; ++round) {
            // Taking the remainder by 4092 leaves room for a four-byte read within the 4096 bytes.
            // Thread 0 starts at 0 and thread 1 at 2048, which wraps to 0 at round 511.
            const long long at = (t * 2048 + round * 4) % 4092;
            // By hand: lock, remember, move, read, move back, unlock.
            locked->lock();
            const long long saved = locked->position();
            locked->move(at - saved);
            if (locked->read(four, 4) != 4 ||
                std::memcmp(four, &bytes[static_cast<size_t>(at)], 4) != 0) {
                ++mismatches[t];
            }
            // Restored while the lock is still held, so that other threads find the old position.
            // The distance is worked out afresh because a short read would have advanced by less
            // than four.
            locked->move(saved - locked->position());
            locked->unlock();
            // Through the reader.
            const long long mine = readers[t]->position();
            // No lock is taken by hand here: the reader itself must guard its move, read and move
            // back.
            if (readers[t]->read(four, 4) != 4 ||
                std::memcmp(four, &bytes[static_cast<size_t>(mine)], 4) != 0) {
                ++mismatches[t];
            }
            // Reading four bytes a time, the first reader reaches the end after 1024 rounds and
            // the second after 512, so both wrap within the 2000 rounds.
            if (readers[t]->is_eos()) {
                readers[t]->to_begin();
            }
            // Skipping on the shared storage itself is locked as well.
            locked->lock();
            const long long before = locked->position();
            if (locked->skip(3) != 3 || locked->position() != before + 3) {
                ++mismatches[t];
            }
            locked->move(-3);
            locked->unlock();
            // Asked without holding the lock by hand. The shared position is away from 0 only
            // inside locked sections, so the end must not be seen here.
            EXPECT_FALSE(locked->is_eos());
        }
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
    // Each borrowed move was undone, so the storage is back where it began.
    EXPECT_EQ(storage->position(), 0);
    // Taken down from the outside in, so no wrapper outlives the storage it refers to.
    readers[1]->destroy();
    readers[0]->destroy();
    locked->destroy();
    storage->destroy();
    EXPECT_EQ(m.live_blocks(), 0);
}

// Under the standard manager a decorator keeps its inner storage alive: the writer's own
// destroy() only drops one holder, and the storage goes with its last decorator.
TEST(DecoratorLifetime, InnerStorageOutlivesItsHoldersDestroy) {
    using Job = KEL_ManagerImpl<KEL_MallocMemoryManager, KEL_FirstErrorHandler, KEL_BlockWorkflow>;
    Job job;
    auto* out = KEL_MemoryOutputStorage::create(job, 8);
    ASSERT_NE(out, nullptr);
    auto* typed = KEL_DataOutput<KEL_OutputStorage>::create(job, out, KEL_Endian::big);
    ASSERT_NE(typed, nullptr);
    // The input is made before anything is written, and the bytes written later must still be
    // visible through it.
    KEL_InputStorage* in = out->create_input();
    ASSERT_NE(in, nullptr);
    auto* bound = KEL_InputStorageBound<KEL_InputStorage>::create(job, in);
    ASSERT_NE(bound, nullptr);
    // From here on the two storages live only through their decorators, typed and bound, which are
    // used below to prove it.
    EXPECT_TRUE(out->destroy());
    EXPECT_TRUE(in->destroy());
    std::uint16_t v = 0xBEEF;
    EXPECT_TRUE(typed->write_binary(&v, 2));  // the storage is still there
    EXPECT_EQ(typed->size(), 2);
    // The window was made over a storage with nothing written yet, so it is set again to cover the
    // two new bytes.
    EXPECT_TRUE(bound->set_bound(0LL, 2LL));
    // Big-endian order puts the high byte of 0xBEEF first.
    EXPECT_EQ(bound->get(), 0xBE);
    EXPECT_TRUE(typed->destroy());
    EXPECT_TRUE(bound->destroy());
    EXPECT_EQ(job.status().ext_code(), 0u);
}

TEST(TypedData, ValuesComeAndGoInTheChosenOrder) {
    TestManager m;
    auto* out = KEL_MemoryOutputStorage::create(m, 16);
    ASSERT_NE(out, nullptr);
    auto* big = KEL_DataOutput<KEL_OutputStorage>::create(m, out, KEL_Endian::big);
    ASSERT_NE(big, nullptr);
    std::uint32_t value = 0x00010000;
    EXPECT_TRUE(big->write_binary(&value, 4));
    const unsigned char file_order[4] = {0x00, 0x01, 0x00, 0x00};
    // On a little-endian host the variable itself now holds 0x00000100, so a caller that still
    // needs the number must keep a copy before writing.
    EXPECT_EQ(std::memcmp(&value, file_order, 4), 0);  // converted where it lies
    std::uint16_t word = 0x0102;
    EXPECT_TRUE(big->write_binary(&word, 2));
    // A write of no bytes succeeds and adds nothing to the storage.
    EXPECT_TRUE(big->write_binary(&word, 0));
    // Setting an order returns the one it replaces: 0 for big-endian here, and the next line reads
    // back 1 for little-endian.
    EXPECT_EQ(big->endian(KEL_Endian::little), 0);
    EXPECT_EQ(big->endian(), 1);
    big->destroy();

    KEL_InputStorage* in = out->create_input();
    ASSERT_NE(in, nullptr);
    // No order is given, and the values below show that little-endian is the default: 00 01 00 00
    // reads as 0x00000100 and 01 02 as 0x0201.
    auto* le = KEL_DataInput<KEL_InputStorage>::create(m, in);
    ASSERT_NE(le, nullptr);
    std::uint32_t got32 = 0;
    ASSERT_TRUE(le->read_binary(&got32, 4));
    EXPECT_EQ(got32, 0x00000100u);
    std::uint16_t got16 = 0;
    ASSERT_TRUE(le->read_binary(&got16, 2));
    EXPECT_EQ(got16, 0x0201);
    le->endian(KEL_Endian::big);
    le->to_begin();
    ASSERT_TRUE(le->read_binary(&got32, 4));
    EXPECT_EQ(got32, 0x00010000u);
    // A short read converts nothing.
    le->move_from_end(-3);
    unsigned char three[4] = {};
    // The storage holds 00 01 00 00 01 02, so only 00 01 02 is left for a request of four. The
    // bytes arrive in storage order, where a conversion would have swapped them.
    EXPECT_FALSE(le->read_binary(three, 4));
    EXPECT_EQ(three[0], 0x00);
    EXPECT_EQ(three[1], 0x01);
    EXPECT_EQ(three[2], 0x02);
    // A short read shows only in the false result and leaves no error in the manager.
    EXPECT_EQ(m.status().ext_code(), 0u);
    le->destroy();
    in->destroy();

    // A write that falls short is an error, never reported as done.
    unsigned char small[3];
    KEL_OutputStorage* tiny = KEL_ByteArrayOutputStorage::create(m, small, 3LL);
    ASSERT_NE(tiny, nullptr);
    auto* w = KEL_DataOutput<KEL_OutputStorage>::create(m, tiny, KEL_Endian::big);
    ASSERT_NE(w, nullptr);
    // The array takes three of the four bytes without complaint, so the error has to come from
    // write_binary() comparing the counts, as the message confirms.
    EXPECT_FALSE(w->write_binary(&value, 4));
    EXPECT_EQ(m.status().ext_code(), KEL_ERROR_IO_ERROR);
    EXPECT_STREQ(m.status().message(), "KEL_DataOutput::write_binary()");
    w->destroy();
    // A decorator refuses a storage that is already closed, not just a null one.
    tiny->terminate();
    m.clear_status();
    EXPECT_EQ(KEL_DataOutput<KEL_OutputStorage>::create(m, tiny), nullptr);
    EXPECT_STREQ(m.status().message(), "KEL_OutputStorageDecorator::initiate()");
    tiny->destroy();
    out->destroy();
    EXPECT_EQ(m.live_blocks(), 0);
}

TEST(EndianConversion, ReversesAnyLengthAndReportsTheOldOrder) {
    KEL_EndianConversion c{KEL_Endian::little};
    EXPECT_EQ(c.endian(), 1);
    EXPECT_EQ(c.endian(KEL_Endian::big), 1);
    EXPECT_EQ(c.endian(), 0);
    EXPECT_EQ(c.endian(static_cast<KEL_Endian::EndianType>(7)), 0);  // not 1: big-endian
    EXPECT_EQ(c.endian(), 0);
    // An odd length has a middle byte that stays in place, here the 3.
    unsigned char odd[5] = {1, 2, 3, 4, 5};
    c(odd, 5);
    const unsigned char reversed[5] = {5, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(odd, reversed, 5), 0);
}

// Gives each test an open memory storage and a multi-page storage that is constructed but not yet
// initiated. The test calls initiate() itself to choose whether the pages own the inner storage,
// and that choice decides whether the test must destroy inner_ too. TearDown() then finds any
// block left over.
class MultiPage : public ::testing::Test {
protected:
    void SetUp() override {
        inner_ = KEL_MemoryOutputStorage::create(m_, 64);
        ASSERT_NE(inner_, nullptr);
        pages_ = kel_construct<KEL_WriteMultiPageStorage>(m_);
        ASSERT_NE(pages_, nullptr);
    }
    void TearDown() override { EXPECT_EQ(m_.live_blocks(), 0); }

    TestManager m_;
    KEL_MemoryOutputStorage* inner_ = nullptr;
    KEL_WriteMultiPageStorage* pages_ = nullptr;
};

TEST_F(MultiPage, PagesAreCountedAndTheLastOneAtTermination) {
    ASSERT_TRUE(pages_->initiate(inner_, true));
    // No page has been started, so there is nothing to end and the count must stay at 0.
    EXPECT_FALSE(pages_->end_page());
    EXPECT_EQ(m_.status().ext_code(), KEL_ERROR_INVALID_OPERATION);
    EXPECT_STREQ(m_.status().message(), "KEL_WriteMultiPageStorage::end_page()");
    m_.clear_status();
    EXPECT_EQ(pages_->n_pages(), 0u);
    EXPECT_TRUE(pages_->start_page());
    EXPECT_TRUE(pages_->is_first_page());
    EXPECT_EQ(pages_->put(7), 7);
    EXPECT_TRUE(pages_->start_page());  // ends the first page
    EXPECT_FALSE(pages_->is_first_page());
    EXPECT_TRUE(pages_->end_page());
    // The first page was counted when the second start_page() ended it, the second by end_page().
    EXPECT_EQ(pages_->n_pages(), 2u);
    EXPECT_TRUE(pages_->start_page());
    // Starting and ending pages writes nothing by itself; the one byte is the 7 put on the first
    // page.
    EXPECT_EQ(pages_->size(), 1);
    EXPECT_EQ(m_.status().ext_code(), 0u);
    EXPECT_TRUE(pages_->terminate());  // counts the open page, destroys the inner storage
    EXPECT_EQ(pages_->n_pages(), 3u);
    EXPECT_TRUE(pages_->closed());
    // inner_ is not destroyed here, because terminate() has already done so under the true passed
    // to initiate().
    pages_->destroy();
}

TEST_F(MultiPage, ClosedInnerStorageRefusesNewPage) {
    // With false the inner storage still belongs to the test, which destroys it after the pages
    // that refer to it.
    ASSERT_TRUE(pages_->initiate(inner_, false));
    inner_->terminate();
    EXPECT_FALSE(pages_->start_page());
    EXPECT_EQ(m_.status().ext_code(), KEL_ERROR_INVALID_OPERATION);
    EXPECT_STREQ(m_.status().message(), "KEL_WriteMultiPageStorage::start_page()");
    pages_->destroy();
    inner_->destroy();
    m_.clear_status();
    auto* empty = kel_construct<KEL_WriteMultiPageStorage>(m_);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->initiate(nullptr, true));
    EXPECT_STREQ(m_.status().message(), "KEL_WriteMultiPageStorage::initiate()");
    empty->destroy();
}

}  // namespace
}  // namespace kel
