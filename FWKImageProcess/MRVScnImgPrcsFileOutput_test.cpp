// The output storage per file type and multi-page setting, and the writer refusals and their
// lines (the files themselves are read back by outside tools in page-job's tests).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "FWKImageProcess/MRVLIPManager.h"
#include "FWKImageProcess/MRVScnImgPrcs.h"
#include "FWKImageProcess/testing/SipTesting.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/tiff/public/kel_writetiffstorage.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/io/public/kel_fileoutputstorage.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdstorage.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorage.h"

namespace {

using namespace sip_testing;

enum class Storage { file, tiff_pages, pdf, kvd };

// Each cast is tried in turn and plain file is the answer when none matches. A null pointer fails
// every cast too and would come out as file, so the storage has to be checked for null before it
// is passed here.
Storage kind(kel::KEL_OutputStorage* s) {
    if (dynamic_cast<kel::KEL_WritePDFStorage*>(s) != nullptr) return Storage::pdf;
    if (dynamic_cast<kel::KEL_WriteKVDStorage*>(s) != nullptr) return Storage::kvd;
    if (dynamic_cast<kel::KEL_WriteTIFFStorage*>(s) != nullptr) return Storage::tiff_pages;
    return Storage::file;
}

TEST(ScnImgPrcsFileOutputTest, StorageByTypeAndMultiPage) {
    struct Case {
        std::int32_t type;
        bool multi;
        Storage storage;
    };
    // Types 2, 6 and 7 change storage with the multi-page flag: type 2 gives tiff_pages with it
    // and a plain file without it. Type 4 is pdf either way. Type 5 still gets a file storage
    // here, although the writer step refuses it in the test below.
    const Case cases[] = {
        {0, true, Storage::file},  {1, true, Storage::file},       {2, true, Storage::tiff_pages},
        {2, false, Storage::file}, {3, true, Storage::tiff_pages}, {4, false, Storage::pdf},
        {4, true, Storage::pdf},   {5, true, Storage::file},       {6, true, Storage::kvd},
        {6, false, Storage::file}, {7, true, Storage::tiff_pages}, {7, false, Storage::file},
    };
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("fwk_output_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    RowServer job({}, 0, 0);
    MRVScnImgPrcs driver(&job, &job);
    for (const Case& c : cases) {
        // A new manager for each case means nothing from the previous storage carries over. The
        // storage is destroyed while its manager still exists, and the manager is cleared after
        // that.
        MRVLIPManager manager;
        auto params = pageParams(16, 4, 1);
        params->setWriteImage_FileType(c.type);
        params->setWriteImage_MultiPage(c.multi);
        params->setWriteImage_Path((folder / "out").string());
        kel::KEL_OutputStorage* storage =
            driver.createOutputStorage_withImageInfo(params.get(), &manager);
        // Stops the test on null, because kind() would report null as a plain file and destroy()
        // needs a real object.
        ASSERT_NE(storage, nullptr) << c.type;
        EXPECT_EQ(kind(storage), c.storage) << c.type << " " << c.multi;
        storage->destroy();
        manager.clear();
    }
    // These parameters never had an output path set, and without one the expected answer is null
    // rather than a storage.
    MRVLIPManager manager;
    auto params = pageParams(16, 4, 1);
    EXPECT_EQ(driver.createOutputStorage_withImageInfo(params.get(), &manager), nullptr);
    std::filesystem::remove_all(folder);
}

// Each refusal answers null with its line; the run then ends with -50 (page-job's tests).
TEST(ScnImgPrcsFileOutputTest, WriterRefusals) {
    struct Case {
        std::int32_t type;
        std::uint16_t pixelType;
        std::uint16_t channels;
        const char* line;
    };
    // The first two rows are refused for the file type itself. The third is type 0 with pixel type
    // 0, which is refused by pixel type. The last passes those checks with type 4 and three
    // channels, and fails only when the engine is initialised.
    const Case cases[] = {
        {-1, 1, 1, "\n ERROR: imageInfor.writeImage_FileType invalid (-1)"},
        {5, 1, 1, "\n ERROR: imageInfor.writeImage_FileType invalid (5)"},
        {0, 0, 1, "\n ERROR: JPEG_FILE: not supported pixel type. 0"},
        {4, 0, 3, "engine init fail (is null)"},
    };
    const auto folder =
        std::filesystem::temp_directory_path() / ("fwk_refusal_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const Case& c : cases) {
        // A job per case starts with an empty error list, so a line found below was logged by this
        // case. It serves no rows, as the source engine reads from memory instead.
        RowServer job({}, 0, 0);
        MRVScnImgPrcs driver(&job, &job);
        MRVLIPManager manager;
        auto params = pageParams(16, 4, c.channels);
        params->setWriteImage_FileType(c.type);
        params->setWriteImage_PixelType(c.pixelType);
        params->setWriteImage_ResolutionX(300);
        params->setWriteImage_ResolutionY(300);
        params->setWriteImage_Path((folder / "out").string());
        // One byte per sample: 16 x 4 gives 64 bytes for one channel and 192 for three, matching
        // the header filled from the same parameters.
        std::vector<std::uint8_t> rows(16 * 4 * c.channels, 7);
        kel::KEL_Header header(manager);
        MRVScnImgPrcs::setSIPHeader_withImageInfor(&header, params.get());
        kel::KEL_Engine* source =
            kel::KEL_ReadByteArray(manager).engine(header, rows.data(), rows.size(), nullptr);
        kel::KEL_OutputStorage* storage =
            driver.createOutputStorage_withImageInfo(params.get(), &manager);
        // Storage creation has to succeed even for type -1, which shows that the null further down
        // comes from the writer step.
        ASSERT_NE(storage, nullptr);
        EXPECT_EQ(
            driver
                .createEngineForWritingFile_withImageInfo_with_CurrentEngine_with_outfileStorage_with_kelManager(
                    params.get(), source, storage, &manager),
            nullptr)
            << c.line;
        // The search compares whole lines, including the leading line break, so a reworded message
        // fails the test.
        EXPECT_NE(std::find(job.errors.begin(), job.errors.end(), c.line), job.errors.end())
            << c.line;
        // A refused writer leaves the storage with the caller, which destroys it before clearing
        // the manager.
        storage->destroy();
        manager.clear();
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
