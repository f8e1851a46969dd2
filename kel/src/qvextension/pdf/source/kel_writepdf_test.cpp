// The PDF write operation's refusals and the storage's limits, the sink's stop on a short
// write, a page the library cannot end, two plain storages sharing the default folder, and the
// creation date's zone.

#include "kel/src/qvextension/pdf/public/kel_writepdf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "kel/src/core/ccitt/public/kel_encodemh.h"
#include "kel/src/core/tiff/testing/kel_tiff_writesupport.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"
#include "kel/src/framework/testing/kel_pipeline_testsupport.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfcodeengine.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorageimplcore.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorageimplnonlinear.h"
#include "kel/src/qvextension/pdf/testing/kel_pdftestfolder.h"
#include "kel/src/qvextension/pdf/testing/kel_pdftestsupport.h"

namespace kel {
namespace {

using pipeline_test::contents;
using pipeline_test::Job;
using testing::PdfStorage;
using testing::quoted;
using testing::RawPage;
using testing::run_command;
using Option = KEL_WritePDFStorage::Option;
using Attribute = Option::Attribute;

// none leaves the option without an encoder; the other two select an MH encoder that differs in
// its CCITT flags.
enum class Coder { none, mh_pdf, mh_aligned };

// colour is a function that returns the colour type, and taken is the answer expected from the
// check.
struct SourceCase {
    const char* name;
    unsigned bits, channels;
    const KEL_ColorType* (*colour)();
    unsigned rotation;
    Coder coder;
    bool taken;
};

// Neighbouring rows differ in one property, so a failure points to one rule: gray_reverse against
// gray, 45 against 270 degrees, PDF MH against aligned MH.
TEST(WritePDF, CheckSrcCondition) {
    const SourceCase cases[] = {
        {"rgb refused", 8, 3, &KEL_ColorType::s_rgb, 0, Coder::none, false},
        {"ycbcr taken", 8, 3, &KEL_ColorType::ycbcr, 0, Coder::none, true},
        {"gray taken", 8, 1, &KEL_ColorType::gray, 0, Coder::none, true},
        {"cmyk taken", 8, 4, &KEL_ColorType::cmyk, 0, Coder::none, true},
        {"bilevel taken", 1, 1, &KEL_ColorType::gray_reverse, 0, Coder::none, true},
        {"bilevel gray refused", 1, 1, &KEL_ColorType::gray, 0, Coder::none, false},
        {"rotation 45 refused", 1, 1, &KEL_ColorType::gray_reverse, 45, Coder::none, false},
        {"rotation 270 taken", 1, 1, &KEL_ColorType::gray_reverse, 270, Coder::none, true},
        {"PDF MH taken", 1, 1, &KEL_ColorType::gray_reverse, 0, Coder::mh_pdf, true},
        {"aligned MH refused", 1, 1, &KEL_ColorType::gray_reverse, 0, Coder::mh_aligned, false},
    };
    Job job;
    KEL_WritePDFOption::EncodeMH pdf_mh(job);
    KEL_EncodeMHOption aligned(job);
    // Alignment alone is enough for the refusal, whatever the end marker and EOL flags hold.
    aligned.byte_aligned = true;
    KEL_EncodeMH aligned_mh(job, aligned);
    for (const SourceCase& c : cases) {
        // Encode type, data type and palette are left alone, so the accepted rows depend on a new
        // header being raw, unsigned integer and without a palette.
        KEL_Header header(job);
        header.width = 16;
        header.height = 4;
        header.bits = static_cast<std::uint16_t>(c.bits);
        header.channels = static_cast<std::uint16_t>(c.channels);
        header.color_type(c.colour());
        KEL_WritePDFOption option;
        option.rotate_angle(c.rotation);
        option.encode(c.coder == Coder::mh_pdf       ? static_cast<KEL_Encode*>(&pdf_mh)
                      : c.coder == Coder::mh_aligned ? &aligned_mh
                                                     : nullptr);
        EXPECT_EQ(KEL_WritePDF(job).check_src_condition(header, option), c.taken) << c.name;
    }
}

TEST_F(PdfStorage, RefusedSourceRecordsNotSupported) {
    Job job;
    KEL_WritePDFStorage* pdf = KEL_WritePDFStorage::create(job, file("r.pdf").c_str());
    ASSERT_NE(pdf, nullptr);
    RawPage page;
    page.bits = 1;
    KEL_WritePDFOption option;
    // The bilevel page has an encoder to default to, so the angle is what the check refuses. The
    // status is therefore "not supported" and not "invalid parameter".
    option.rotate_angle(45);
    EXPECT_EQ(KEL_WritePDF(job).engine(testing::raw_source(job, page), pdf, option), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    EXPECT_STREQ(job.status().message(), "KEL_WritePDF::engine()");
    // The refused call did not take the storage over, so the test still has to let it go.
    pdf->destroy();
    job.clear();
}

TEST_F(PdfStorage, PageLimit) {
    Job job;
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 1 << 20);
    KEL_WritePDFStorage* pdf = KEL_WritePDFStorage::create(job, memory);
    ASSERT_NE(pdf, nullptr);
    RawPage page;
    // Eight one-bit pixels make a single byte per page, which keeps thousands of pages cheap.
    page.width = 8;
    page.height = 1;
    page.bits = 1;
    // The literal repeats KEL_WritePDFStorageImplNonLinear::max_pages, so a change of that
    // constant shows up here.
    for (int i = 0; i < 8191; ++i) {
        ASSERT_TRUE(testing::write_raw_page(job, pdf, page)) << i << job.status().message();
    }
    EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS);
    EXPECT_EQ(KEL_WritePDF(job).engine(testing::raw_source(job, page), pdf), nullptr);
    // The page itself is fine and has already been given its coder, so the refusal comes from the
    // next step, KEL_WritePDFCode, and is only a warning.
    EXPECT_EQ(job.status().ext_code(), KEL_WARNING_INVALID_OPERATION);
    EXPECT_STREQ(job.status().message(), "KEL_WritePDFCode::engine()");
    pdf->destroy();
    job.clear();
    // The file is complete only when its last holder has let go, so the memory is read after the
    // storage is destroyed and the job cleared. The refused page must not have spoilt the 8191
    // before it.
    const std::string path = save(contents(memory), "limit.pdf");
    EXPECT_NE(run_command("pdfinfo " + quoted(path)).output.find("Pages:           8191"),
              std::string::npos);
    memory->destroy();
}

// The option accepts both lengths. The limit applies when the file starts, so 256 characters make
// create() return null with the status of start_file().
TEST_F(PdfStorage, CreatorLength) {
    for (std::size_t length : {255u, 256u}) {
        Job job;
        Option option(job);
        KEL_BasicString<char> creator(job);
        ASSERT_TRUE(creator.assign(std::string(length, 'c').c_str()) && option.creator(creator));
        KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 4096);
        KEL_WritePDFStorage* pdf = KEL_WritePDFStorage::create(job, memory, option);
        EXPECT_EQ(pdf != nullptr, length == 255) << length;
        if (pdf == nullptr) {
            EXPECT_EQ(job.status().ext_code(), KEL_ERROR);
            EXPECT_STREQ(job.status().message(), "KEL_WritePDFStorageImplNonLinear::start_file()");
        } else {
            pdf->destroy();
        }
        job.clear();
        memory->destroy();
    }
    // Covers both runs: the refused storage must have removed its work folder just like the one
    // that was closed normally.
    EXPECT_FALSE(task_folder_left());
}

// The task is made before its folder; a folder that cannot be made must not leave it behind.
TEST_F(PdfStorage, MissingTemporaryFolder) {
    for (bool linearized : {false, true}) {
        Job job;
        Option option(job);
        KEL_BasicString<char> missing(job);
        // The parent folders are missing too, so the task folder cannot be made inside this path.
        ASSERT_TRUE(missing.assign(file("no/such/folder").c_str()) && option.temp_dir(missing));
        option.is_linearized(linearized);
        option.total_page_num(1);
        // Counted while the option already exists and compared before it goes, so its own strings
        // cancel out. What create() and the memory output allocate in between must all have been
        // given back.
        const long blocks = pipeline_test::MemoryStats::global().blocks;
        KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 4096);
        EXPECT_EQ(KEL_WritePDFStorage::create(job, memory, option), nullptr);
        EXPECT_EQ(job.status().ext_code(), KEL_ERROR);
        job.clear();
        memory->destroy();
        EXPECT_EQ(pipeline_test::MemoryStats::global().blocks, blocks) << linearized;
    }
}

// Makes a name of the given length whose first unit is first and whose others are first + 1:
// attribute(2, 2, u'a') is named "ab". Values consist of v. A length equal to the array size fills
// it completely and leaves no terminating zero, which is how the oversized cases are made.
Attribute attribute(std::size_t name_units, std::size_t value_units, char16_t first = u'n') {
    Attribute a;
    for (std::size_t i = 0; i < name_units && i < Attribute::name_units; ++i) {
        a.name[i] = static_cast<std::uint16_t>(first + (i == 0 ? 0 : 1));
    }
    for (std::size_t i = 0; i < value_units && i < Attribute::value_units; ++i) a.value[i] = u'v';
    return a;
}

TEST(WritePDFStorageOption, AttributeRules) {
    Job job;
    Option option(job);
    EXPECT_FALSE(option.add_attribute(attribute(0, 4)));
    // All 256 units are used, so no terminator is left and the name is refused; the 255 units of
    // the next call still fit.
    EXPECT_FALSE(option.add_attribute(attribute(256, 4)));
    EXPECT_TRUE(option.add_attribute(attribute(255, 4)));
    EXPECT_FALSE(option.add_attribute(attribute(4, 0)));
    // The same edge for values: 1025 units leave no room for the zero, 1024 do.
    EXPECT_FALSE(option.add_attribute(attribute(4, 1025)));
    EXPECT_TRUE(option.add_attribute(attribute(4, 1024)));
    // The value is shorter than the stored one, which shows that only names are compared.
    EXPECT_FALSE(option.add_attribute(attribute(4, 3)));  // the same name again
    // Two attributes are held at this point, so the loop adds 98 more. Each has a new first unit,
    // and their two-unit names cannot equal the longer ones already there.
    for (char16_t c = u'a'; option.attributes().size() < 100; ++c) {
        ASSERT_TRUE(option.add_attribute(attribute(2, 2, c)));
    }
    // Z comes before a and was never used as a first unit, so this refusal can only come from the
    // full list.
    EXPECT_FALSE(option.add_attribute(attribute(2, 2, u'Z')));
    EXPECT_TRUE(option.clear_attributes());
    EXPECT_TRUE(option.attributes().empty());
}

// A coded JPEG-labelled page straight to the storage's page start.
bool start_wide_page(KEL_WritePDFStorageImplCore& storage, Job& job, std::uint64_t width) {
    // Only a header is handed over and no pixels exist, so even the widest page costs no image
    // memory.
    KEL_Header header(job);
    header.width = width;
    header.height = 1;
    header.bits = 8;
    header.channels = 1;
    header.color_type(KEL_ColorType::gray());
    header.encode_type(KEL_EncodeType::jpeg());
    const KEL_PDFAttributes attributes;
    int block = 0;
    // The block size is looked at only after a successful start, and it must be positive for a
    // page to be fed in blocks.
    return storage.start_page(&header, &attributes, block) && block > 0;
}

TEST_F(PdfStorage, PageWidthLimit) {
    // 65535 is the largest value that fits 16 bits, and the next width must be refused.
    for (std::uint64_t width : {65535u, 65536u}) {
        Job job;
        KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 4096);
        // An unchecked downcast: it relies on create() returning a writer derived from the shared
        // core.
        auto* pdf =
            static_cast<KEL_WritePDFStorageImplCore*>(KEL_WritePDFStorage::create(job, memory));
        ASSERT_NE(pdf, nullptr);
        EXPECT_EQ(start_wide_page(*pdf, job, width), width == 65535) << width;
        if (width == 65536) {
            EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
        }
        // With the accepted width a page has been started but never fed or ended, so the result of
        // closing is not checked.
        pdf->destroy();
        job.clear();
        memory->destroy();
    }
}

TEST_F(PdfStorage, StorageWithoutPagesLeavesNoFile) {
    {
        // The inner block ends the job before the file is examined, so nothing in it can still
        // hold the output.
        Job job;
        KEL_WritePDFStorage* pdf = KEL_WritePDFStorage::create(job, file("empty.pdf").c_str());
        ASSERT_NE(pdf, nullptr);
        // Closing a storage that never had a page counts as success and records no error.
        EXPECT_TRUE(pdf->destroy());
        EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS) << job.status().message();
    }
    // qpdf fails for a missing file as well as for one that is not a PDF, so this check accepts
    // either.
    EXPECT_NE(run_command("qpdf --check " + quoted(file("empty.pdf"))).status, 0);
    EXPECT_FALSE(task_folder_left());
}

TEST_F(PdfStorage, ShortWriteStopsTheSink) {
    Job job;
    auto* output = testing::ShortOutputStorage::create(job, 100);
    KEL_WritePDFStorage* pdf = KEL_WritePDFStorage::create(job, output);
    ASSERT_NE(pdf, nullptr);
    RawPage page;
    page.width = page.height = 256;
    KEL_Engine* sink = KEL_WritePDF(job).engine(testing::raw_source(job, page), pdf);
    ASSERT_NE(sink, nullptr);
    // The sink was created without trouble; the output's failure only shows when the page is
    // executed.
    EXPECT_FALSE(sink->execute());
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_IO_ERROR);
    EXPECT_STREQ(job.status().message(), "KEL_WritePDFCodeEngine::execute()");
    // The first short write was the last one.
    EXPECT_EQ(output->short_writes(), 1);
    // A failed sink stays failed. The second call must return false without offering the output
    // anything, so the count of short writes stays at one.
    EXPECT_FALSE(sink->execute());
    EXPECT_EQ(output->short_writes(), 1);
    sink->destroy();
    pdf->destroy();
    job.clear();
    // The output goes last, after the sink and the storage that write to it.
    output->destroy();
}

// A plain storage whose library refuses to end a page.
class PageEndRefusingStorage : public KEL_WritePDFStorageImplNonLinear {
public:
    using KEL_WritePDFStorageImplNonLinear::KEL_WritePDFStorageImplNonLinear;

protected:
    // The value has the 0x10000000 bit set that failed() tests for, so the core treats it as an
    // error.
    int library_page_end() override { return 0x10001000; }
};

TEST_F(PdfStorage, PageTheLibraryCannotEndFailsTheFile) {
    Job job;
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 4096);
    // The object creator is used directly because KEL_WritePDFStorage::create() cannot be told to
    // make this class. The arguments are those of initiate(), and false leaves the memory output
    // with the test.
    KEL_WritePDFStorage* pdf =
        KEL_ObjectCreator<PageEndRefusingStorage>::create(job, memory, Option(job), false);
    ASSERT_NE(pdf, nullptr) << job.status().message();
    RawPage page;
    // The result is ignored, since the test is about what closing the storage reports.
    testing::write_raw_page(job, pdf, page);
    // The cancelled file is no PDF, and closing the storage says so.
    EXPECT_FALSE(pdf->destroy());
    EXPECT_NE(job.status().ext_code(), KEL_SUCCESS);
    job.clear();
    memory->destroy();
}

TEST_F(PdfStorage, TwoPlainStoragesShareTheDefaultFolder) {
    Job job;
    // Both storages stay open together, and neither option names a temporary folder, so their work
    // files end up in the same place.
    KEL_WritePDFStorage* a = KEL_WritePDFStorage::create(job, file("a.pdf").c_str());
    KEL_WritePDFStorage* b = KEL_WritePDFStorage::create(job, file("b.pdf").c_str());
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // Pages go to the two files in turn, so work files with clashing names would damage one of
    // them.
    for (int i = 0; i < 3; ++i) {
        RawPage bilevel;
        bilevel.bits = 1;
        RawPage gray;
        ASSERT_TRUE(testing::write_raw_page(job, a, bilevel));
        ASSERT_TRUE(testing::write_raw_page(job, b, gray));
    }
    a->destroy();
    b->destroy();
    EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS) << job.status().message();
    job.clear();
    for (const char* name : {"a.pdf", "b.pdf"}) {
        EXPECT_EQ(testing::pdf_check(file(name)), "ok") << name;
        // Three pages in each file show that none of the six was lost or went to the other.
        EXPECT_NE(run_command("pdfinfo " + quoted(file(name))).output.find("Pages:           3"),
                  std::string::npos);
    }
    EXPECT_FALSE(task_folder_left());
}

// Clock is a plain function pointer and can carry no data, so the instant reaches fixed_clock()
// through this variable.
long g_instant = 0;
// Like time(), it both stores and returns the value, but t must not be null.
long fixed_clock(long* t) { return *t = g_instant; }

struct ZoneCase {
    const char* tz;
    long instant;
    const char* date;
};

TEST_F(PdfStorage, CreationDateCarriesTheZone) {
    // The rows cover a zone east of UTC, one in summer time and one west of it. For Berlin the
    // winter offset would give 13:00 and +01, so that row shows the offset is the one valid at the
    // instant itself.
    const ZoneCase cases[] = {
        {"Asia/Tokyo", 1767225600, "2026-01-01T09:00:00+09"},        // 2026-01-01 00:00 UTC
        {"Europe/Berlin", 1784116800, "2026-07-15T14:00:00+02"},     // 2026-07-15 12:00 UTC
        {"America/New_York", 1768478400, "2026-01-15T07:00:00-05"},  // 2026-01-15 12:00 UTC
    };
    const char* old = std::getenv("TZ");
    // Copied at once, because setenv() may invalidate the text old points to. After the loop old
    // is only compared with null.
    const std::string saved = old != nullptr ? old : "";
    KEL_WritePDFStorageImplCore::clock(&fixed_clock);
    for (const ZoneCase& c : cases) {
        ::setenv("TZ", c.tz, 1);
        // Zone and instant must both be set before create(), because the file starts there and its
        // record takes the creation time.
        g_instant = c.instant;
        Job job;
        KEL_WritePDFStorage* pdf = KEL_WritePDFStorage::create(job, file("date.pdf").c_str());
        ASSERT_NE(pdf, nullptr);
        RawPage page;
        ASSERT_TRUE(testing::write_raw_page(job, pdf, page));
        pdf->destroy();
        job.clear();
        const std::string info =
            run_command("pdfinfo -isodates " + quoted(file("date.pdf"))).output;
        EXPECT_NE(info.find(std::string("CreationDate:    ") + c.date), std::string::npos)
            << c.tz << "\n"
            << info;
    }
    // A variable that was not set has to be removed again: an empty TZ is not the same as none,
    // which selects the system's own zone.
    if (old != nullptr) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

}  // namespace
}  // namespace kel
