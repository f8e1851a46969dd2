// The client's file mode as a host uses it: files of every format in a folder on another file
// system, clients that send no metadata, formats nobody here writes, and pages that do not
// finish. Files are read back with outside tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Vantriel/testing/ScanRequestFixture.h"
#include "tools/device-emulator/FaultRules.h"
#include "tools/testnet/testing/OtherFileSystem.h"

using namespace scan_request_testing;
namespace fs = std::filesystem;

namespace {

// Colour rows of a 1 x 0.5 inch page at 300 dpi, after the raw file's header.
constexpr std::uintmax_t kRawPageBytes = 112 + 150 * 300 * 3;

// The command's standard output, or none when it failed.
std::optional<std::string> output(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return text;
}

class FileModeTest : public ScanRequestFixture {
protected:
    void SetUp() override {
        ScanRequestFixture::SetUp();
        char pattern[] = "/tmp/scan_file_mode.XXXXXX";
        root_ = ::mkdtemp(pattern);
        const char* tmpdir = std::getenv("TMPDIR");
        if (tmpdir != nullptr) savedTmpdir_ = tmpdir;
        fs::create_directories(root_ / "tmp");
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
        folder_ = root_ / "out";
        fs::create_directories(folder_);
    }
    void TearDown() override {
        scanner_.reset();
        if (savedTmpdir_)
            ::setenv("TMPDIR", savedTmpdir_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        fs::remove_all(root_);
        ScanRequestFixture::TearDown();
    }

    // A 1 x 0.5 inch colour page into folder_ as "page.<extension>", without metadata.
    PlistValue fileArea(const std::string& type, const std::string& extension, int dpi = 300) {
        PlistValue a = area();
        a.set("ICAP_XRESOLUTION", dict({{"value", num(dpi)}}));
        a.set("ICAP_YRESOLUTION", dict({{"value", num(dpi)}}));
        a.set("progressNotificationNoData", PlistValue::boolean(true));
        a.set("document format", str(type));
        a.set("document extension", str(extension));
        a.set("document folder", str(folder_.string()));
        a.set("document name", str("page"));
        // Bands of 25 rows: a cancel can land inside a page.
        a.set("progressNotificationWithScanDataMaxBandSize", num(25 * 300 * 3));
        return a;
    }
    OSErr scanFile(const std::string& type, const std::string& extension, int dpi = 300,
                   bool feeder = false) {
        scanner_.reset();  // one scanner on the device at a time
        scanner_ = scanner();
        if (!scanner_) return -1;
        if (feeder) selectUnit(*scanner_, 3);
        EXPECT_EQ(setArea(*scanner_, fileArea(type, extension, dpi)), 0);
        return scanner_->startScanningWithParams(nullptr);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder_))
            out.push_back(entry.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path root_, folder_;
    std::optional<std::string> savedTmpdir_;
    std::unique_ptr<VirtualScanner> scanner_;
};

// The user's folder on a file system of its own (a tmpfs), the temporary folder elsewhere.
TEST_F(FileModeTest, FilesOfEveryFormatLandWholeInAFolderOnAnotherFileSystem) {
    const auto other = testnet::runOnOtherFileSystem(root_ / "other");
    if (!other) return;
    folder_ = *other / "out";
    fs::create_directories(folder_);
    ASSERT_FALSE(testnet::onOneFileSystem(root_ / "tmp", folder_));
    struct Case {
        const char* type;
        const char* extension;
        const char* check;  // %s: the file; none: the raw file's size is checked
    } cases[] = {
        {"public.jpeg", "jpeg", "djpeg '%s' >/dev/null"},
        {"public.tiff", "tiff", "tiffinfo '%s' >/dev/null 2>&1"},
        {"com.adobe.pdf", "pdf", "qpdf --check '%s' >/dev/null"},
        {kICUTTypeRaw, "raw", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(scanFile(c.type, c.extension), 0);
        const std::string name = std::string("page.") + c.extension;
        EXPECT_EQ(names(), std::vector<std::string>{name});
        if (c.check == nullptr) {
            EXPECT_EQ(fs::file_size(folder_ / name), kRawPageBytes);
        } else {
            char command[512];
            std::snprintf(command, sizeof command, c.check, (folder_ / name).c_str());
            EXPECT_EQ(std::system(command), 0) << command;
        }
        fs::remove(folder_ / name);
    }
}

// No "metadata" from the client: every file has the density the page was scanned at, and its
// page is the scanned area (1 x 0.5 inch).
TEST_F(FileModeTest, WithoutMetadataFilesTakeTheScanResolution) {
    for (const int dpi : {150, 300, 600}) {
        SCOPED_TRACE(dpi);
        const std::string width = std::to_string(dpi), height = std::to_string(dpi / 2);

        ASSERT_EQ(scanFile("public.jpeg", "jpeg", dpi), 0);
        const auto jpeg =
            output("djpeg -verbose '" + (folder_ / "page.jpeg").string() + "' 2>&1 >/dev/null");
        ASSERT_TRUE(jpeg);
        EXPECT_NE(jpeg->find("density " + width + "x" + width + "  1"), std::string::npos) << *jpeg;
        EXPECT_NE(jpeg->find("width=" + width + ", height=" + height), std::string::npos) << *jpeg;

        ASSERT_EQ(scanFile("public.tiff", "tiff", dpi), 0);
        const auto tiff = output("tiffinfo '" + (folder_ / "page.tiff").string() + "' 2>/dev/null");
        ASSERT_TRUE(tiff);
        EXPECT_NE(tiff->find("Image Width: " + width + " Image Length: " + height),
                  std::string::npos)
            << *tiff;
        EXPECT_NE(tiff->find("Resolution: " + width + ", " + width + " pixels/inch"),
                  std::string::npos)
            << *tiff;

        ASSERT_EQ(scanFile("com.adobe.pdf", "pdf", dpi), 0);
        const std::string pdf = (folder_ / "page.pdf").string();
        const auto info = output("pdfinfo '" + pdf + "'");
        ASSERT_TRUE(info);
        EXPECT_NE(info->find(" 72 x 36 pts"), std::string::npos) << *info;
        // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
        const auto images = output("pdfimages -list '" + pdf +
                                   "' | awk 'NR==3 {print $4, $5, "
                                   "$13, $14}'");
        ASSERT_TRUE(images);
        EXPECT_EQ(*images, width + " " + height + " " + width + " " + width + "\n");
        for (const char* name : {"page.jpeg", "page.tiff", "page.pdf"}) fs::remove(folder_ / name);
    }
}

TEST_F(FileModeTest, FormatsWithoutAWriterAreRefusedBeforeTheScan) {
    scanner_ = scanner();
    ASSERT_TRUE(scanner_);
    for (const auto& [type, extension] :
         {std::pair{"com.compuserve.gif", "gif"}, std::pair{"public.jpeg-2000", "jp2"},
          std::pair{"com.apple.pict", "pict"}}) {
        EXPECT_EQ(setArea(*scanner_, fileArea(type, extension)), -50) << type;
    }
    EXPECT_FALSE(emulator_->reserved());
    EXPECT_EQ(emulator_->pagesScanned(), 0u);
    EXPECT_EQ(setArea(*scanner_, fileArea("public.png", "png")), 0);
}

// Pages in blocks of 50 rows; the faults land inside a page.
TEST_F(FileModeTest, APageThatDoesNotFinishLeavesNoRawFile) {
    device_emulator::EmulatorConfig config;
    config.blockRows = 50;
    config.sheets = 2;
    // The reads of one whole page, counted on a clean scan.
    useEmulator(config);
    ASSERT_EQ(scanFile(kICUTTypeRaw, "raw"), 0);
    std::uint32_t readsOfAPage = 0;
    for (const auto& command : emulator_->commands()) readsOfAPage += command.name == "Read";
    ASSERT_GT(readsOfAPage, 1u);
    fs::remove(folder_ / "page.raw");

    struct Case {
        const char* name;
        std::string fault;
        bool feeder;
        int cancelAtNotice;  // the host answers cancel to this waited notice; 0: never
        std::vector<std::string> left;
    } cases[] = {
        {"cut after one block", "Read cut after=1", false, 0, {}},
        {"jam in page 2",
         "Read sense=1,0x80,1 after=" + std::to_string(readsOfAPage + 1),
         true,
         0,
         {"page.raw"}},
        {"host cancel", "", false, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        config.faults = *device_emulator::parseFaultScript(c.fault, &error);
        useEmulator(config);
        int notices = 0;
        host_.waitReply = 0;
        host_.onWaitedNotification = [&] {
            if (++notices == c.cancelAtNotice) host_.waitReply = -128;
        };
        const OSErr status = scanFile(kICUTTypeRaw, "raw", 300, c.feeder);
        host_.onWaitedNotification = nullptr;
        host_.waitReply = 0;
        if (c.cancelAtNotice == 0) {
            EXPECT_NE(status, 0);
        }
        EXPECT_EQ(names(), c.left);
        for (const auto& name : c.left) EXPECT_EQ(fs::file_size(folder_ / name), kRawPageBytes);
        for (const auto& name : c.left) fs::remove(folder_ / name);
    }
}

}  // namespace
