// The reader of rows in place answers every call as the library's reader of the same rows
// does: blocks, copies, skips, the short tail and the refused calls.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kel/src/core/crop/testing/kel_croptestchain.h"
#include "kel/src/core/tiff/source/kel_readstripsinplace.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/base/public/kel_utility.h"
#include "kel/src/framework/buffer/public/kel_srcbufferimpl.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"

namespace kel {
namespace {

using crop_test::Job;
using Steps = std::function<void(KEL_SrcBuffer&, std::string&)>;

// Gives 20 distinct values from 1 to 134, so a block taken from a wrong offset shows up in the
// transcript. The rows start with 1, 36, 71 and 106.
std::vector<unsigned char> page_bytes() {
    std::vector<unsigned char> bytes(5 * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    }
    return bytes;
}

// Describes a gray page of 5 by 4, which matches the 20 bytes of page_bytes().
void describe(KEL_Header& header) {
    crop_test::Picture page;
    page.width = 5;
    page.height = 4;
    page.color = KEL_ColorType::gray();
    page.describe(header);
}

// What a get gave: its bytes, or "none", its size and the job's status so far.
void note(std::string& out, KEL_SrcBuffer& r, const unsigned char* p, unsigned long n) {
    if (p == nullptr) {
        out += "none";
    } else {
        out.append(reinterpret_cast<const char*>(p), n);
    }
    out += '|';
    out += std::to_string(n);
    out += '|';
    out += std::to_string(r.manager().status().ext_code());
    out += ';';
}

void get(std::string& out, KEL_SrcBuffer& r) {
    unsigned long n = 0;
    const unsigned char* p = r.get(&n);
    note(out, r, p, n);
}

// A get of whole blocks only: a block of block bytes or nothing.
void get_whole(std::string& out, KEL_SrcBuffer& r, unsigned long block) {
    // Without a size argument the reader does not tell how much it gave, so the caller's block
    // must equal the reader's block size: note() reads that many bytes from p.
    const unsigned char* p = r.get(nullptr);
    note(out, r, p, p == nullptr ? 0 : block);
}

// The rows of the page in place, over a storage of their bytes.
struct InPlacePage {
    // The order of these members matters: the storage is created from the bytes and the job, so
    // both must be initialized before it.
    std::vector<unsigned char> bytes = page_bytes();
    Job job;
    KEL_ByteArrayInputStorage* storage = KEL_ByteArrayInputStorage::create(
        job, bytes.data(), static_cast<long long>(bytes.size()));
    KEL_InPlaceRowsDstBuffer* rows = nullptr;

    InPlacePage() {
        KEL_Header header(job);
        describe(header);
        rows = KEL_InPlaceRowsDstBuffer::create(job, storage, header, bytes.data(),
                                                static_cast<unsigned long>(bytes.size()));
        if (rows != nullptr) {
            rows->block_bytes(5);  // a row, as the engine over the rows sets it
        }
    }
    ~InPlacePage() {
        // The rows were created over the storage, so they go first; the job and the bytes outlive
        // both, as members are destroyed after this body.
        kel_destroy(rows);
        kel_destroy(storage);
    }
};

// Runs the steps on a new page, so that neither position nor status carries over from one reader
// to the other, and returns all they recorded as one string.
std::string transcript(const Steps& steps, bool library) {
    InPlacePage page;
    EXPECT_NE(page.rows, nullptr);
    if (page.rows == nullptr) {
        return {};
    }
    KEL_SrcBuffer* reader = nullptr;
    if (library) {
        // The qualified name bypasses any override and makes the base class's own reader over the
        // same rows object.
        reader = page.rows->KEL_DstBufferImpl::create_src_buffer(page.rows);
    } else {
        reader = page.rows->src_buffer();
    }
    EXPECT_NE(reader, nullptr);
    std::string out;
    if (reader != nullptr) {
        steps(*reader, out);
        // The reader goes while its rows still exist; the page is destroyed only on return.
        reader->destroy();
    }
    return out;
}

TEST(InPlaceRowsReader, AnswersAsTheLibraryReaderOfTheSameBytes) {
    const struct {
        const char* name;
        Steps steps;
    } cases[] = {
        {"rows, a copy, a skip, the end",
         [](KEL_SrcBuffer& r, std::string& out) {
             get(out, r);
             out += std::to_string(r.release()) + ";";
             unsigned char copy[5] = {};
             unsigned long n = 0;
             // The second row, 36 to 64, goes through the copying get. It is left unreleased for
             // now.
             const bool copied = r.get(copy, &n);
             note(out, r, copied ? copy : nullptr, n);
             // Passes over the third row, so the next get should give 106 to 134.
             out += std::to_string(r.skip()) + ";";
             get(out, r);
             // Three gets stand against one release so far, so both of these are owed: one for the
             // copy, one for the last row.
             out += std::to_string(r.release()) + std::to_string(r.release()) + ";";
             get(out, r);
             // The page is used up by now, so this records how a skip at the end is answered.
             out += std::to_string(r.skip()) + ";";
         }},
        {"blocks of three rows, whole blocks only",
         [](KEL_SrcBuffer& r, std::string& out) {
             // Blocks of 15 split the 20 bytes into one whole block and a tail of 5. The first get
             // gives the block, the second consumes the tail but gives nothing, and the third
             // starts at the end.
             out += std::to_string(r.block_bytes(15)) + std::to_string(r.block_bytes()) + ";";
             get_whole(out, r, 15);
             get_whole(out, r, 15);
             get_whole(out, r, 15);
         }},
        {"a short tail when sizes are asked",
         [](KEL_SrcBuffer& r, std::string& out) {
             // The same split as above, but get() passes a size, so the tail comes back as a block
             // of 5 before the end is met.
             out += std::to_string(r.block_bytes(15)) + ";";
             get(out, r);
             get(out, r);
             get(out, r);
         }},
        {"refusals",
         [](KEL_SrcBuffer& r, std::string& out) {
             // Nothing has been got yet, so there is nothing to release.
             out += std::to_string(r.release()) + ";";
             out += std::to_string(r.block_bytes(0)) + ";";
             get(out, r);
             // Asks for another block size after a get has been made; whatever the library's
             // reader answers is what is expected.
             out += std::to_string(r.block_bytes(10)) + ";";
             unsigned long n = 0;
             // A null target is refused, and as this call does not go through note(), the status
             // code is recorded separately below.
             out += std::to_string(r.get(nullptr, &n)) + ";";
             out += std::to_string(r.manager().status().ext_code()) + ";";
         }},
    };
    for (const auto& c : cases) {
        // No expected text is written down: the library's reader, run through the same steps,
        // supplies it.
        EXPECT_EQ(transcript(c.steps, false), transcript(c.steps, true)) << c.name;
    }
}

TEST(InPlaceRowsReader, IsMadeOnce) {
    InPlacePage page;
    ASSERT_NE(page.rows, nullptr);
    KEL_SrcBuffer* reader = page.rows->src_buffer();
    ASSERT_NE(reader, nullptr);
    // Once a reader has been handed out, a further request gives null, and a request for two gives
    // an empty list.
    EXPECT_EQ(page.rows->src_buffer(), nullptr);
    EXPECT_TRUE(page.rows->src_buffer(2).empty());
    reader->destroy();
}

}  // namespace
}  // namespace kel
