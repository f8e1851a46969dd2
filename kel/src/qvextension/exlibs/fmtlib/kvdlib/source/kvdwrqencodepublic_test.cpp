/*
 * Runs the compressor over generated inputs and checks its bytes, count and checksum, along with
 * pauses, refusals and failed allocations. The encode helper plays the caller: it starts a stream,
 * offers input again after a pause and calls endEncoder until it stops pausing, while collect
 * gathers the output in a Sink whose answer can refuse or shorten a hand-over. Without a sink the
 * pass yields just count and checksum. Pinned cases compare with recorded results, so the
 * generators must keep producing the same bytes for a seed, down to the order in which they draw
 * numbers.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdwrqencodepublic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/framework/testing/kel_testmanager.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdkelallocator.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvdwrqencprivateorg.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvdtestallocators.h"

namespace kvdlib {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Collects what the compressor hands out; answer decides what each call reports taken.
struct Sink {
    Bytes bytes;
    // Counts refused calls as well; encode compares it before and after a call to see whether a
    // hand-over took place.
    long calls = 0;
    // Sizes as offered, recorded for calls that took something.
    std::vector<unsigned long> sizes;
    // Left empty, the sink takes whatever it is offered. Calls are numbered from 1.
    std::function<long(long call, unsigned long size)> answer;
};

long collect(void* context, const void* data, unsigned long size) {
    auto& sink = *static_cast<Sink*>(context);
    const long call = ++sink.calls;
    const long taken = sink.answer ? sink.answer(call, size) : static_cast<long>(size);
    if (taken > 0) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        sink.bytes.insert(sink.bytes.end(), p, p + taken);
        sink.sizes.push_back(size);
    }
    return taken;
}

struct Stream {
    std::int64_t count = 0;
    std::uint64_t checksum = 0;
    long pauses = 0;
};

// Runs one stream the way the writer does: pieces (random ones with rng) are offered again
// after a pause, and endEncoder is called until it stops pausing.
template <class Encoder>
Stream encode(Encoder& encoder, const Bytes& data, Sink* sink, std::mt19937* rng = nullptr) {
    Stream s;
    // A null callback makes this a measuring pass: the output is counted but handed to nobody.
    encoder.startEncoder(sink != nullptr ? collect : nullptr, sink);
    std::size_t done = 0;
    while (done < data.size()) {
        std::size_t piece = data.size() - done;
        if (rng != nullptr) {
            piece = std::min<std::size_t>(piece, (*rng)() % 9000 + 1);
        }
        // A result of 0 has two meanings, told apart by the sink's call count: the whole piece was
        // taken, or a resumed stream paused again before taking input.
        const long before = sink != nullptr ? sink->calls : 0;
        const long taken = encoder.encodeBuffer(data.data() + done, piece);
        EXPECT_GE(taken, 0);
        if (taken > 0) {
            ++s.pauses;
            // A positive result is a pause after that many bytes, so the rest of the piece is
            // offered again in the next round.
            done += static_cast<std::size_t>(taken);
        } else if (sink == nullptr || sink->calls == before) {
            done += piece;
        } else {
            ++s.pauses;  // resumed, paused again, took nothing
        }
    }
    long r;
    while ((r = encoder.endEncoder()) > 0) {
        EXPECT_EQ(r, 1024);
        ++s.pauses;
    }
    // Also catches a negative result, which ends the loop above just as 0 does.
    EXPECT_EQ(r, 0);
    s.count = encoder.getCount();
    s.checksum = encoder.getCheckSum();
    return s;
}

// Four-byte little-endian groups as signed 32-bit values, widened and XORed.
std::uint64_t referenceChecksum(const Bytes& stream) {
    std::uint64_t acc = 0;
    for (std::size_t i = 0; i + 4 <= stream.size(); i += 4) {
        std::int32_t word;
        std::memcpy(&word, stream.data() + i, 4);
        // Widening keeps the sign, so a word with its top bit set flips the upper 32 bits too:
        // bytes 00 00 00 80 contribute 0xFFFFFFFF80000000. An odd number of such words explains
        // pinned checksums that begin with ffffffff.
        acc ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(word));
    }
    return acc;
}

Bytes textInput(std::size_t n, unsigned seed) {
    static const char* const words[] = {"scan ", "page ", "tree ",       "colour ",
                                        "KVD ",  "of ",   "thumbnail\n", "the "};
    // The standard fixes the sequence of mt19937 for a seed, and a plain remainder keeps the
    // choice of words the same across libraries, which the pinned results depend on.
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < n) {
        const char* w = words[rng() % 8];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    // The last word may overshoot n and is cut, so sizes are exact.
    out.resize(n);
    return out;
}

Bytes randomInput(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

// Inputs that drive the dictionary through its cases: long repeats and runs past 256 bytes,
// a two-letter alphabet (many equally long matches), matches at the window's edge, input ending
// on and off a chunk boundary.
Bytes twoLetters(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = (rng() & 1) != 0 ? 'a' : 'b';
    return out;
}

Bytes runs(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < n) {
        // The value drawn before the length, whatever order a compiler gives the arguments.
        const auto value = static_cast<std::uint8_t>(rng());
        out.insert(out.end(), rng() % 600 + 1, value);
    }
    out.resize(n);
    return out;
}

// Rows of a palette bitmap: flat bands, bars and noisy strokes, each row padded to 1024.
Bytes bitmapRows(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out;
    for (std::size_t y = 0; out.size() < n; ++y) {
        for (std::size_t x = 0; x < 1024; ++x) {
            // Bands are 16 rows high and the value steps up every 128 columns: x = 300, y = 20
            // gives 16 + 2 = 18. The last 24 columns are zero padding.
            std::uint8_t v = x >= 1000 ? 0 : static_cast<std::uint8_t>((y / 16) * 16 + x / 128);
            // The random draw comes last, so it happens for stroke pixels alone. Reordering the
            // conditions would shift the sequence and change the rest of the bitmap.
            if (x < 1000 && (x / 9 + y / 13) % 7 == 0 && rng() % 4 != 0) v = 255;
            out.push_back(v);
        }
    }
    out.resize(n);
    return out;
}

// 24-bit rows of a smooth ramp with a little noise.
Bytes noisyRows(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out;
    for (std::size_t i = 0; out.size() < n; ++i) {
        const std::size_t x = i % 2000;
        // Rows are 2000 bytes long and the sum wraps at 256. Byte 80 of the second row is 10 + 3
        // plus noise of 0 to 4.
        out.push_back(static_cast<std::uint8_t>(x / 8 + (i / 2000) * 3 + rng() % 5));
    }
    out.resize(n);
    return out;
}

// Blocks that come back at distances 4095 (inside the dictionary) and 4096 (just outside).
Bytes windowEdge(std::size_t, unsigned seed) {
    Bytes out = randomInput(4095, seed);
    out.insert(out.end(), out.begin(), out.begin() + 700);
    // Fresh bytes from another seed, 4096 of them, so that the 700 bytes repeated after them lie
    // one byte further back than the first repeat did.
    const Bytes second = randomInput(4096, seed + 1);
    out.insert(out.end(), second.begin(), second.end());
    out.insert(out.end(), second.begin(), second.begin() + 700);
    return out;
}

// A random block over and over: at 5000 bytes every repeat lies beyond the dictionary, at 4000
// inside it.
template <std::size_t kBlock>
Bytes repeatedBlock(std::size_t n, unsigned seed) {
    // The block size is a template argument so that the function keeps the (size, seed) signature
    // PinnedStream::make expects.
    const Bytes block = randomInput(kBlock, seed);
    Bytes out;
    while (out.size() < n) out.insert(out.end(), block.begin(), block.end());
    out.resize(n);
    return out;
}

Bytes oneByte(std::size_t n, unsigned) { return Bytes(n, 'q'); }

struct PinnedStream {
    const char* name;
    Bytes (*make)(std::size_t, unsigned);
    std::size_t size;
    unsigned seed;
    std::int64_t count;
    std::uint64_t checksum;
    std::uint64_t hash;  // FNV-1a over the output bytes
};

std::uint64_t fnv1a(const Bytes& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    // Unsigned multiplication wraps at 64 bits, which the hash relies on. It depends on byte
    // order, unlike the count, so two swapped groups that leave the checksum alone still show up
    // here.
    for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

class KvdWRQEncodeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(encoder.initialize(), 0); }

    // Declared in order of dependence: members are destroyed in reverse, so the encoder gives its
    // memory back while the allocator and manager still exist.
    kel::testing::TestManager manager;
    KVD_KELAllocator allocator{manager};
    KvdWRQEncodePublic encoder{allocator};
};

TEST_F(KvdWRQEncodeTest, TheEmptyStreamIsSevenZeroBytes) {
    Sink sink;
    const Stream written = encode(encoder, {}, &sink);
    // A block without symbols is a zero 16-bit count and three lone zero codes of 10, 18 and 8
    // bits. That makes 52 bits, which need seven bytes.
    EXPECT_EQ(sink.bytes, Bytes(7, 0));
    EXPECT_EQ(written.count, 7);
    EXPECT_EQ(written.checksum, 0u);
    // The same encoder is started again without a new initialize, as in the tests below.
    const Stream measured = encode(encoder, {}, nullptr);
    EXPECT_EQ(measured.count, 7);
}

TEST_F(KvdWRQEncodeTest, PausedSplitAndMeasuringPassesAgree) {
    std::mt19937 rng(61);
    // Covers sizes of many chunks, exact multiples of 4096 and one far shorter than a chunk.
    const Bytes inputs[] = {textInput(300000, 1), randomInput(70000, 2), Bytes(8192, 'z'),
                            textInput(4096 * 3, 3), textInput(14, 4)};
    for (const Bytes& data : inputs) {
        SCOPED_TRACE(data.size());
        const Stream measured = encode(encoder, data, nullptr);
        Sink whole;
        const Stream written = encode(encoder, data, &whole);
        Sink split;
        const Stream splitWritten = encode(encoder, data, &split, &rng);
        EXPECT_EQ(whole.bytes, split.bytes);
        EXPECT_EQ(written.count, static_cast<std::int64_t>(whole.bytes.size()));
        EXPECT_EQ(measured.count, written.count);
        EXPECT_EQ(splitWritten.count, written.count);
        EXPECT_EQ(measured.checksum, written.checksum);
        EXPECT_EQ(splitWritten.checksum, written.checksum);
        // Recomputed from the collected bytes, so the agreement of the three passes is also tied
        // to the real output.
        EXPECT_EQ(written.checksum, referenceChecksum(whole.bytes));
        // Every hand-out but the last is a full block, and each full one paused the stream.
        for (std::size_t i = 0; i + 1 < whole.sizes.size(); ++i) {
            ASSERT_EQ(whole.sizes[i], 1024u);
        }
        EXPECT_GE(written.pauses, static_cast<long>(whole.sizes.size()) - 2);
    }
}

// The bytes are fixed by which of several equally long matches the dictionary picks: its
// positions are propagated lazily, so it does not always pick the latest one. These streams come
// from the original tree; a dictionary that picks the latest longest match differs on text, the
// two-letter input and the bitmap rows.
TEST_F(KvdWRQEncodeTest, OutputBytesStayAsTheTreeMadeThem) {
    const PinnedStream cases[] = {
        {"text", textInput, 70000, 11, 9059, 0x6337eafbull, 0x9d5b068317af3784ull},
        {"random", randomInput, 9000, 5, 9047, 0xffffffffdc20f43bull, 0x230cb0282185bc8eull},
        {"two letters", twoLetters, 60000, 3, 9305, 0xfffffffff54a0dcfull, 0xa299061b55cf8d53ull},
        {"runs", runs, 50000, 4, 562, 0xffffffff87cbb789ull, 0x5f29f380b0b77658ull},
        {"bitmap rows", bitmapRows, 40960, 6, 2603, 0xffffffffe9f9e337ull, 0x3c7f2d22fc97bb4bull},
        {"noisy rows", noisyRows, 30000, 7, 23591, 0x71042916ull, 0x7acd457e588d406cull},
        {"short text", textInput, 1000, 2, 223, 0xffffffffa4e4e159ull, 0xaef9fb9a71601807ull},
        {"window edge", windowEdge, 0, 8, 8949, 0xfffffffff6334600ull, 0x83542921a7fbf36ull},
    };
    // Pieces are cut at random here as well; the pinned values hold because the output does not
    // depend on how the input is split.
    std::mt19937 rng(17);
    for (const PinnedStream& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data = c.make(c.size, c.seed);
        Sink sink;
        const Stream s = encode(encoder, data, &sink, &rng);
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.checksum, c.checksum);
        EXPECT_EQ(fnv1a(sink.bytes), c.hash);
    }
}

// More streams of the original tree: repeats at and past the dictionary's reach, input that ends
// on a chunk boundary, one byte over and over.
TEST_F(KvdWRQEncodeTest, RepeatsAndWholeChunksStayAsTheTreeMadeThem) {
    // The first two cases show the dictionary's reach: 30000 bytes repeating at 5000 still take
    // 30000, while repeating at 4000 they shrink to 4273.
    const PinnedStream cases[] = {
        {"repeats beyond the dictionary", repeatedBlock<5000>, 30000, 9, 30000, 0x4f71730full,
         0xd4c065e962bf4ed3ull},
        {"repeats inside the dictionary", repeatedBlock<4000>, 30000, 13, 4273, 0x3e1a4b79ull,
         0xe5c95b384df8abafull},
        {"three whole chunks", textInput, 3 * 4096, 12, 1750, 0xffffffff96a56735ull,
         0x3c62db2815c9faadull},
        {"one byte", oneByte, 20000, 0, 22, 0xfffffffff046cafdull, 0x887267bffc3daee8ull},
    };
    std::mt19937 rng(23);
    for (const PinnedStream& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data = c.make(c.size, c.seed);
        Sink sink;
        const Stream s = encode(encoder, data, &sink, &rng);
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.checksum, c.checksum);
        EXPECT_EQ(fnv1a(sink.bytes), c.hash);
    }
}

TEST_F(KvdWRQEncodeTest, ChecksumLeavesOutATrailingPartialGroup) {
    // Search a stream whose length leaves two bytes over, as 14 bytes would.
    for (unsigned n = 1; n < 400; ++n) {
        Sink sink;
        const Stream s = encode(encoder, textInput(n, n), &sink);
        // A remainder of two is the case wanted. Dropping those two bytes must leave the checksum
        // as it was.
        if (sink.bytes.size() % 4 == 2) {
            EXPECT_EQ(s.checksum, referenceChecksum(sink.bytes));
            Bytes whole = sink.bytes;
            whole.resize(whole.size() - 2);
            EXPECT_EQ(s.checksum, referenceChecksum(whole));
            return;
        }
    }
    // Keeps the test from passing without having checked anything.
    FAIL() << "no stream with two trailing bytes";
}

TEST_F(KvdWRQEncodeTest, ARefusedBlockIsOfferedAgainAndNoByteIsLost) {
    const Bytes data = textInput(200000, 5);
    Sink plain;
    encode(encoder, data, &plain);
    Sink refusing;
    refusing.answer = [](long call, unsigned long size) {
        // The third hand-over takes nothing. The encode helper expects no negative result, so the
        // refusal must stay inside the stream and the block must come back under a later call
        // number.
        return call == 3 ? -5L : static_cast<long>(size);
    };
    const Stream s = encode(encoder, data, &refusing);
    EXPECT_EQ(refusing.bytes, plain.bytes);
    // The block offered twice must be counted once.
    EXPECT_EQ(s.count, static_cast<std::int64_t>(plain.bytes.size()));
}

TEST_F(KvdWRQEncodeTest, ARefusedFinalHandOverIsReturnedAndRetried) {
    const Bytes data = textInput(100, 6);
    Sink plain;
    encode(encoder, data, &plain);
    Sink refusing;
    refusing.answer = [](long call, unsigned long size) {
        return call == 1 ? -7L : static_cast<long>(size);
    };
    ASSERT_EQ(encoder.startEncoder(collect, &refusing), 0);
    // So little input produces no hand-over yet, so the first call to the sink comes from
    // endEncoder.
    ASSERT_EQ(encoder.encodeBuffer(data.data(), data.size()), 0);
    // The sink's own value comes back unchanged; the next endEncoder offers the same bytes again
    // and completes the stream.
    EXPECT_EQ(encoder.endEncoder(), -7);
    EXPECT_EQ(encoder.endEncoder(), 0);
    EXPECT_EQ(refusing.bytes, plain.bytes);
}

TEST(KvdWRQEncPrivateOrgTest, AShortHandOverEndsInStateNineAndStopsTheCount) {
    testing::HeapAllocator heap;
    KvdWRQEncPrivateOrg worker(heap);
    ASSERT_EQ(worker.initialize(), 0);
    Sink sink;
    sink.answer = [](long call, unsigned long size) {
        // The second block is taken in part, 100 bytes of 1024, which is neither a refusal nor a
        // full hand-over.
        return call == 2 ? 100L : static_cast<long>(size);
    };
    const Bytes data = randomInput(20000, 7);
    worker.startEncoder(collect, &sink);
    std::size_t done = 0;
    while (done < data.size()) {
        const long before = sink.calls;
        const long taken = worker.encodeBuffer(data.data() + done, data.size() - done);
        ASSERT_GE(taken, 0);
        // The same reading of the result as in encode: advance by a positive one, finish on 0
        // without a hand-over, otherwise offer the rest again.
        done = taken > 0 ? done + static_cast<std::size_t>(taken)
                         : (sink.calls == before ? data.size() : done);
    }
    long r;
    while ((r = worker.endEncoder()) > 0) {
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(worker.state(), 9);
    // Two blocks of 1024. The second counts in full although 100 of its bytes were taken, and
    // nothing is added afterwards.
    EXPECT_EQ(worker.getCount(), 2048);
    // Once the short hand-over has happened the sink is not called again, although input and
    // endEncoder calls follow.
    EXPECT_EQ(sink.calls, 2);
    EXPECT_EQ(worker.endEncoder(), 0);
    EXPECT_EQ(worker.encodeBuffer(data.data(), 10), -1);
    worker.terminate();
    EXPECT_EQ(heap.live(), 0);
}

TEST(KvdWRQEncPrivateOrgTest, StatesSevenToNineRefuseInput) {
    testing::HeapAllocator heap;
    KvdWRQEncPrivateOrg worker(heap);
    ASSERT_EQ(worker.initialize(), 0);
    Sink sink;
    const Bytes data = randomInput(3000, 8);
    worker.startEncoder(collect, &sink);
    ASSERT_EQ(worker.encodeBuffer(data.data(), data.size()), 0);
    // The whole input waits in the chunk: endEncoder codes it and pauses in the last block.
    ASSERT_EQ(worker.endEncoder(), 1024);
    ASSERT_EQ(worker.state(), 7);
    // Input is refused while the stream is ending, and the refusal does not keep the following
    // endEncoder calls from completing it.
    EXPECT_EQ(worker.encodeBuffer(data.data(), 10), -1);
    long r;
    while ((r = worker.endEncoder()) > 0) {
    }
    EXPECT_EQ(worker.state(), 8);
    EXPECT_EQ(worker.encodeBuffer(data.data(), 10), -1);
    EXPECT_EQ(worker.endEncoder(), 0);
    worker.terminate();
}

TEST_F(KvdWRQEncodeTest, NoAllocationAfterInitialize) {
    const Bytes data = textInput(100000, 9);
    // Created after the input was built and after SetUp initialized the encoder, so neither is
    // counted.
    kel::testing::AllocationFault counter(0);
    Sink sink;
    encode(encoder, data, nullptr);
    encode(encoder, data, &sink);
    EXPECT_EQ(counter.attempts(), 0u);
}

TEST(KvdWRQEncodeAllocationTest, TheSymbolBufferFallsBackInNineTenths) {
    const Bytes data = textInput(200000, 10);
    testing::HeapAllocator full;
    KvdWRQEncPrivateOrg big(full);
    ASSERT_EQ(big.initialize(), 0);
    EXPECT_EQ(big.symbolBufferSize(), 49152u);
    testing::HeapAllocator tight(4400, 49152);
    KvdWRQEncPrivateOrg small(tight);
    ASSERT_EQ(small.initialize(), 0);
    // Repeated integer steps of size / 10 * 9 from 49152 lead through 4806 to 4320, the first
    // result not above 4400.
    EXPECT_EQ(small.symbolBufferSize(), 4320u);
    Sink a;
    Sink b;
    const Stream sa = encode(big, data, &a);
    const Stream sb = encode(small, data, &b);
    EXPECT_NE(a.bytes, b.bytes);  // more, smaller blocks
    EXPECT_EQ(sb.count, static_cast<std::int64_t>(b.bytes.size()));
    // A smaller symbol buffer fills sooner, and each extra block brings its own header and code
    // tables.
    EXPECT_GT(sb.count, sa.count);
    big.terminate();
    small.terminate();

    // The step after 4320 would be 3888, below 4000, yet initialize is expected to fail instead of
    // going that low.
    testing::HeapAllocator none(4000, 49152);
    {
        // The inner scope destroys the encoder before the live count is read, so the check covers
        // its destructor too.
        KvdWRQEncodePublic refused(none);
        EXPECT_EQ(refused.initialize(), -1);
        EXPECT_EQ(refused.startEncoder(nullptr, nullptr), -1);
    }
    EXPECT_EQ(none.live(), 0);
}

TEST(KvdWRQEncodeAllocationTest, EveryAllocationFailureLeavesNoWorkerAndNoLeak) {
    kel::testing::TestManager manager;
    KVD_KELAllocator allocator(manager);
    int refused = 0;
    kel::testing::for_each_allocation_failure([&](unsigned long) {
        KvdWRQEncodePublic encoder(allocator);
        if (encoder.initialize() != 0) {
            ++refused;
            // Without a worker these calls must still be answered, with their error values.
            EXPECT_EQ(encoder.encodeBuffer("x", 1), -1);
            EXPECT_EQ(encoder.endEncoder(), -1);
            EXPECT_EQ(encoder.getCount(), -1);
            EXPECT_EQ(encoder.getCheckSum(), 0xFFFFFFFFu);
        }
    });
    // Shows that at least one failure reached initialize, without which the checks inside the loop
    // would not have run.
    EXPECT_GT(refused, 0);
    EXPECT_EQ(manager.live_blocks(), 0);
}

}  // namespace
}  // namespace kvdlib
