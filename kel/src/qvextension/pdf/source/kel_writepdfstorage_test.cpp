// The PDF storage and write operation judged by qpdf and poppler: plain and linearized files,
// refusals and limits, the creation date's zone, and linearized storages on two threads.

#include "kel/src/qvextension/pdf/public/kel_writepdfstorage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/tiff/testing/kel_tiff_writesupport.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/framework/testing/kel_pipeline_testsupport.h"
#include "kel/src/qvextension/pdf/public/kel_writepdf.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfcode.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorageimplcore.h"
#include "kel/src/qvextension/pdf/testing/kel_pdftestfolder.h"
#include "kel/src/qvextension/pdf/testing/kel_pdftestsupport.h"

namespace kel {
namespace {

using pipeline_test::contents;
using pipeline_test::Job;
using testing::RawPage;
using testing::run_command;
using Option = KEL_WritePDFStorage::Option;
using testing::PdfStorage;
using testing::quoted;

// Linearized creation needs the page total up front: start_file() copies it into the library's
// file record before the first page and refuses zero.
Option linearized_option(KEL_Manager& job, unsigned pages) {
    Option option(job);
    option.is_linearized(true);
    option.total_page_num(pages);
    return option;
}

// A linearized file of the pages (bilevel and gray in turn) into memory; its bytes.
std::vector<unsigned char> linearized_file(unsigned pages) {
    Job job;
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 4096);
    // The PDF storage does not take over the memory storage, so the test reads and destroys that
    // one itself afterwards.
    KEL_WritePDFStorage* pdf =
        KEL_WritePDFStorage::create(job, memory, linearized_option(job, pages));
    EXPECT_NE(pdf, nullptr) << job.status().message();
    for (unsigned i = 0; pdf != nullptr && i < pages; ++i) {
        RawPage page;
        page.bits = i % 2 == 0 ? 1 : 8;
        EXPECT_TRUE(testing::write_raw_page(job, pdf, page)) << job.status().message();
    }
    // The storage goes before the status and the bytes are read, so that the output and the errors
    // of ending the file are part of what is judged.
    if (pdf != nullptr) pdf->destroy();
    EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS) << job.status().message();
    std::vector<unsigned char> bytes = contents(memory);
    memory->destroy();
    return bytes;
}

TEST_F(PdfStorage, LinearizedFilesPassQpdf) {
    // Two pages hold one bilevel and one gray page; three pages end on a second bilevel one.
    for (unsigned pages : {2u, 3u}) {
        const std::string path = save(linearized_file(pages), "lin.pdf");
        EXPECT_EQ(testing::pdf_check(path), "ok") << pages;
        const std::string info = run_command("pdfinfo " + quoted(path)).output;
        // pdfinfo pads its labels to a fixed column, so the spaces are part of the match. It
        // reports a linearized file as optimized.
        EXPECT_NE(info.find("Optimized:       yes"), std::string::npos) << info;
        EXPECT_NE(info.find("Pages:           " + std::to_string(pages)), std::string::npos);
    }
    // Each storage made a folder of its own under the temporary directory; ending the file must
    // have removed them all.
    EXPECT_FALSE(task_folder_left());
}

TEST_F(PdfStorage, LinearizedRefusals) {
    Job job;
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 4096);
    // Zero pages is refused late in start_file(), when the library task and its folder already
    // exist, so this path also runs the cleanup of a half-started storage.
    EXPECT_EQ(KEL_WritePDFStorage::create(job, memory, linearized_option(job, 0)), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    job.clear();

    // This creation would wait forever if the refusal above had kept the turn, because take_turn()
    // waits for the flag even on the same thread.
    KEL_WritePDFStorage* pdf = KEL_WritePDFStorage::create(job, memory, linearized_option(job, 1));
    ASSERT_NE(pdf, nullptr);
    KEL_Header header(job);
    header.width = 8;
    header.height = 8;
    header.bits = 8;
    header.channels = 1;
    header.color_type(KEL_ColorType::gray());
    // Flate is not among the encodings that the linearized start_page() maps, so a header like
    // this one gets KEL_ERROR_NOT_SUPPORTED there.
    header.encode_type(KEL_EncodeType::flate());
    KEL_Header::KEL_Palette palette(job);
    palette.bits = 8;
    palette.channels = 1;
    palette.entries = 2;
    // Two entries of one 8-bit channel make two bytes.
    const unsigned char entries[] = {0, 255};
    ASSERT_TRUE(palette.value(entries, 2) && header.palette(palette));
    // Eight rows of eight one-byte pixels.
    std::vector<unsigned char> data(64);
    KEL_Engine* source = KEL_ReadByteArray(job).engine(header, data.data(), data.size(), nullptr);
    EXPECT_EQ(KEL_WritePDFCode(job).engine(source, pdf, KEL_PDFAttributes()), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    pdf->destroy();
    job.clear();
    memory->destroy();
}

// The other thread's job: the tracking memory of the tests counts in one global unguarded.
using ThreadJob =
    KEL_ManagerImpl<KEL_MallocMemoryManager, KEL_FirstErrorHandler, KEL_BlockWorkflow>;

// Creates a linearized storage on another thread; whether it was made, and when.
struct SecondCreator {
    // Written by the new thread and polled by the test's thread, hence atomic.
    std::atomic<bool> made{false};
    std::thread thread;
    void start() {
        thread = std::thread([this] {
            ThreadJob job;
            KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 4096);
            // Blocks inside take_turn() for as long as another linearized storage holds the turn.
            KEL_WritePDFStorage* pdf =
                KEL_WritePDFStorage::create(job, memory, linearized_option(job, 1));
            // Set before the storage is destroyed, so the flag shows that creation returned, not
            // that the thread has finished.
            made = pdf != nullptr;
            if (pdf != nullptr) pdf->destroy();
            memory->destroy();
        });
    }
    // Joins within the bound; false when the thread is still blocked.
    bool joined_within(std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        // The bound covers only the wait for the flag. Once it is set, join() waits without a
        // limit for the thread to destroy its storages. A creation that returned null leaves the
        // flag false and so counts as a timeout.
        while (!made && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The thread is still joinable here, and the destructor of a joinable std::thread calls
        // std::terminate, so the caller must deal with it first.
        if (!made) return false;
        thread.join();
        return true;
    }
};

TEST_F(PdfStorage, SecondLinearizedStorageWaitsForTheFirst) {
    Job job;
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 4096);
    KEL_WritePDFStorage* first =
        KEL_WritePDFStorage::create(job, memory, linearized_option(job, 1));
    ASSERT_NE(first, nullptr);
    SecondCreator second;
    second.start();
    // Gives the other thread time to reach the wait. A slow start cannot fail the next check,
    // since the flag is false until creation returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(second.made);
    // The destructor gives the turn back, which is what lets the second creation go on.
    first->destroy();
    const bool joined = second.joined_within(std::chrono::seconds(10));
    EXPECT_TRUE(joined);
    if (!joined) second.thread.detach();
    memory->destroy();
}

TEST_F(PdfStorage, FailedLinearizedCreationBlocksNobody) {
    Job job;
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 4096);
    // Built before the fault is armed, so that nothing the option allocates can use the fault up.
    const Option option = linearized_option(job, 1);
    {
        // Makes the first allocation fail, so creation stops after taking the turn. The inner
        // scope ends the fault before the second creation.
        testing::AllocationFault fault(1);
        EXPECT_EQ(KEL_WritePDFStorage::create(job, memory, option), nullptr);
        EXPECT_TRUE(fault.fired());
    }
    SecondCreator second;
    second.start();
    // Had the failed creation kept the turn, the other thread would never get past take_turn() and
    // this would return false after ten seconds.
    const bool joined = second.joined_within(std::chrono::seconds(10));
    EXPECT_TRUE(joined);
    if (!joined) second.thread.detach();
    memory->destroy();
}

}  // namespace
}  // namespace kel
