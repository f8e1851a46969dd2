/*
 * Writes small KVD documents through the storage and has a separate reader check the bytes. The
 * helpers build pages from a seed, a JPEG and its thumbnail rows, feed them to the storage, and
 * generate the script that compares what the reader extracted with what went in. The tests cover
 * options, multi-page files, two writers at once, documents that end without pages or after an
 * error, the size limit and refused pages. An empty string from the reader check means that the
 * document passed.
 */
#include "kel/src/qvextension/kvd/public/kel_writekvdstorage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"
#include "kel/src/framework/testing/kel_testmanager.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/fmtlibkvdtesting.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvddocdriver.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdstorageimpl.h"
#include "kel/src/qvextension/kvd/testing/kel_inflatedoutput.h"
#include "kel/src/qvextension/kvd/testing/kel_kvdpagefeeder.h"

namespace kel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Attribute = KEL_WriteKVDStorage::Option::Attribute;
using Option = KEL_WriteKVDStorage::Option;

// Copies the texts without a terminator or a length check, so it relies on a new Attribute being
// zeroed. A name of 256 units fills the array and leaves no zero, which one case below needs.
Attribute attribute(int kind, const std::u16string& name, const std::u16string& text = u"",
                    std::int32_t number = 0) {
    Attribute a;
    a.kind = kind;
    std::copy(name.begin(), name.end(), a.name);
    if (kind == 2) {
        std::copy(text.begin(), text.end(), a.value.text);
    } else {
        a.value.number = number;
    }
    return a;
}

Bytes jpegOf(int width, int height, int seed) {
    // The whole image is made in one Python expression: the tuple runs putdata, save and getvalue
    // in that order, and [2] picks the encoded bytes. The seed changes only the first colour
    // channel.
    return kvdlib::testing::pythonBytes(
        "(lambda Image, io, w, h, k: (lambda im, b: (im.putdata([((x * k + y) % 256, "
        "(x * y) % 256, (x ^ y) % 256) for y in range(h) for x in range(w)]), "
        "im.save(b, 'JPEG', quality=90), b.getvalue())[2])(Image.new('RGB', (w, h)), "
        "io.BytesIO()))(__import__('PIL.Image').Image, __import__('io'), " +
        std::to_string(width) + ", " + std::to_string(height) + ", " + std::to_string(seed) + ")");
}

struct Page {
    Bytes jpeg;
    Bytes thumb;  // 6 x 4 RGB rows
};

Page pageOf(int seed) {
    Page p{jpegOf(96, 64, seed), Bytes(6 * 3 * 4)};
    for (std::size_t i = 0; i < p.thumb.size(); ++i) {
        // The cast wraps at 256: with seed 5, byte 49 is 245 + 11 = 256, stored as 0. Different
        // seeds give different rows, so swapped pages are noticed.
        p.thumb[i] = static_cast<std::uint8_t>(i * seed + 11);
    }
    return p;
}

// The sizes set here must agree with pageOf(): a 96 x 64 JPEG and 6 x 4 x 3 = 72 thumbnail bytes.
bool writePage(KEL_WriteKVDStorage* storage, KEL_Manager& manager, const Page& page) {
    KEL_Header header(manager), thumb(manager);
    header.width = 96;
    header.height = 64;
    header.bits = 8;
    header.channels = 3;
    header.encode_type(KEL_EncodeType::jpeg());
    thumb.width = 6;
    thumb.height = 4;
    thumb.bits = 8;
    thumb.channels = 3;
    return testing::feed_kvd_page(*static_cast<KEL_WriteKVDStorageImpl*>(storage), header,
                                  KEL_WriteKVDOption(), page.jpeg, &thumb, page.thumb);
}

// Checks for the reader: the pages' data verbatim, thumbnails equal to their rows.
std::string pagesCheck(const std::vector<Page>& pages, const fmtlib_testing::TempDir& dir) {
    // The expected data goes through files in dir, which the script opens by path, so dir must
    // outlive the reader check.
    std::string check = "import io, os\nfrom PIL import Image\npages = []\n";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string jpeg = dir.file("p" + std::to_string(i) + ".jpg");
        const std::string thumb = dir.file("t" + std::to_string(i) + ".rgb");
        fmtlib_testing::write_file(jpeg, pages[i].jpeg);
        fmtlib_testing::write_file(thumb, pages[i].thumb);
        check += "pages.append((open('" + jpeg + "', 'rb').read(), open('" + thumb +
                 "', 'rb').read()))\n";
    }
    // Objects come in pairs, so page n has its image at 2n and its thumbnail at 2n + 1; page 1 is
    // objects 2 and 3. The JPEG must match byte for byte, while the thumbnail is decoded as an
    // image first and compared as RGB. The reader's .raw dump is preferred to .bin when both
    // exist.
    return check + R"(
assert all(data[o] == 0x64 for o in s['trailer']['offsets'])
assert [o['role'] for o in s['objects']] == ['image', 'thumbnail'] * len(pages)
for n, (jpeg, rgb) in enumerate(pages):
    assert open(os.path.join(dump, 'object-%d.bin' % (2 * n)), 'rb').read() == jpeg, n
    name = os.path.join(dump, 'object-%d' % (2 * n + 1))
    bmp = open(name + '.raw' if os.path.exists(name + '.raw') else name + '.bin', 'rb').read()
    assert Image.open(io.BytesIO(bmp)).convert('RGB').tobytes() == rgb, n
t = s['trailer']
assert t['last4'] == t['body_length']
)";
}

TEST(KelWriteKVDStorage, OptionDefaultsAndAttributes) {
    kel::testing::TestManager manager;
    Option option(manager);
    EXPECT_TRUE(option.creator().empty());
    EXPECT_EQ(option.storage_type(), Option::memory);
    EXPECT_EQ(option.temp_dir().compare("."), 0);
    EXPECT_FALSE(option.page_reverse());
    EXPECT_FALSE(option.same_size());
    EXPECT_TRUE(option.attributes().empty());
    const struct {
        const char* name;
        Attribute a;
        bool taken;
    } cases[] = {
        {"integer", attribute(1, u"Pages", u"", 3), true},
        {"the same name again", attribute(1, u"Pages", u"", 4), true},
        {"kind 1 with an empty value", attribute(1, u"Empty"), true},
        {"kind 2 with an empty value", attribute(2, u"Title"), false},
        {"kind 2", attribute(2, u"Title", u"hello"), true},
        {"no name", attribute(1, u""), false},
        {"a name of 256 units", attribute(1, std::u16string(256, u'n')), false},
    };
    // The cases share one option, so their order counts: the second integer is accepted although
    // the same name is already in the list.
    for (const auto& c : cases) EXPECT_EQ(option.add_attribute(c.a), c.taken) << c.name;
    // Four of the cases above were taken, so this adds max_attributes - 4 more and leaves the list
    // exactly full.
    while (option.attributes().size() < Option::max_attributes) {
        ASSERT_TRUE(option.add_attribute(attribute(1, u"More")));
    }
    EXPECT_FALSE(option.add_attribute(attribute(1, u"Last"))) << "the 101st";
    Option copy(manager);
    copy = option;
    EXPECT_EQ(copy.attributes().size(), Option::max_attributes);
    EXPECT_TRUE(copy.clear_attributes());
    EXPECT_TRUE(copy.attributes().empty());
}

TEST(KelWriteKVDStorage, WritesMultiPageDocuments) {
    const std::vector<Page> pages = {pageOf(3), pageOf(5)};
    // Asking for pages of the same size does not raise the expected version here, although
    // start_file() passes 10 instead of 7 for it; the attributes do. The byte checked is the
    // writer's final version, not the one passed at the start.
    const struct {
        bool sameSize, attributes;
        int version;
    } cases[] = {{false, false, 7}, {true, false, 7}, {false, true, 10}};  // pages of usual size
    for (const auto& c : cases) {
        // The sum gives 7, 8 and 10, so the two cases that expect version 7 can be told apart in a
        // failure message.
        SCOPED_TRACE(c.version + c.sameSize);
        fmtlib_testing::TempDir dir;
        const std::string path = dir.file("doc.kvd");
        {
            kel::testing::TestManager manager;
            Option option(manager);
            option.same_size(c.sameSize);
            option.creator("storage test");
            if (c.attributes) {
                ASSERT_TRUE(option.add_attribute(attribute(1, u"Pages", u"", 42)));
                ASSERT_TRUE(option.add_attribute(attribute(2, u"Title", u"hello")));
            }
            KEL_WriteKVDStorage* storage =
                KEL_WriteKVDStorage::create(manager, path.c_str(), option);
            ASSERT_NE(storage, nullptr);
            for (const Page& p : pages) ASSERT_TRUE(writePage(storage, manager, p));
            EXPECT_EQ(storage->n_pages(), 2u);
            ASSERT_TRUE(storage->destroy());
            EXPECT_EQ(manager.status().code(), 0u);
        }
        // The file is read after storage and manager are gone, when the tree, the trailer and the
        // version byte have all been written.
        const Bytes file = fmtlib_testing::read_file(path);
        ASSERT_GT(file.size(), 4u);
        EXPECT_EQ(file[4], c.version);
        EXPECT_EQ(
            kvdlib::testing::checkWithReader(file, pagesCheck(pages, dir) + (c.attributes ? R"(
values = list(s['tree']['storages'][0]['attributes'].values())
assert 42 in values and 'hello' in values, values
)"
                                                                                          : "")),
            "");
    }
}

TEST(KelWriteKVDStorage, FileStoragesOnTwoThreadsKeepApart) {
    fmtlib_testing::TempDir dir;
    const std::string temp = dir.file("temp");
    std::filesystem::create_directory(temp);
    const std::vector<Page> pages = {pageOf(7), pageOf(9)};
    std::vector<Bytes> files(2);
    std::vector<std::string> folders(2);
    // Each thread has its own manager, option and output and writes only to its own slot of the
    // presized vectors, so no lock is needed. An early return leaves the slot's file empty, and
    // the reader check below then fails.
    const auto write = [&](int n) {
        kel::testing::TestManager manager;
        Option option(manager);
        option.storage_type(Option::file);
        option.temp_dir(temp.c_str());
        KEL_MemoryOutputStorage* output = KEL_MemoryOutputStorage::create(manager, 4096);
        KEL_WriteKVDStorage* storage = KEL_WriteKVDStorage::create(manager, output, option);
        if (storage == nullptr) return;
        // The name has to be copied now, because terminate() removes the folder and clears
        // temp_folder().
        folders[n] = static_cast<KEL_WriteKVDStorageImpl*>(storage)->temp_folder().c_str();
        for (int i = 0; i < 3; ++i) {
            if (!writePage(storage, manager, pages[n])) return;
        }
        storage->destroy();
        // The bytes are fetched after the storage is destroyed, as that writes the document's end;
        // the output is still alive because the storage does not own it.
        KEL_InputStorage* input = output->create_input();
        files[n].resize(static_cast<std::size_t>(output->size()));
        input->read(files[n].data(), static_cast<long>(files[n].size()));
        input->destroy();
        output->destroy();
    };
    std::thread a(write, 0), b(write, 1);
    a.join();
    b.join();
    EXPECT_NE(folders[0], folders[1]);
    EXPECT_FALSE(folders[0].empty());
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(kvdlib::testing::checkWithReader(files[n],
                                                   pagesCheck({pages[n], pages[n], pages[n]}, dir)),
                  "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << "no temporary file or folder is left";
}

TEST(KelWriteKVDStorage, EndsWithoutDocumentWhenEmptyOrFailed) {
    fmtlib_testing::TempDir dir;
    {
        SCOPED_TRACE("no pages");
        kel::testing::TestManager manager;
        const std::string path = dir.file("empty.kvd");
        // With no page written end_file() cancels the document, which counts as success and leaves
        // the file with no bytes, not even a header.
        KEL_WriteKVDStorage* storage = KEL_WriteKVDStorage::create(manager, path.c_str());
        ASSERT_NE(storage, nullptr);
        EXPECT_TRUE(storage->destroy());
        EXPECT_EQ(manager.status().code(), 0u);
        EXPECT_TRUE(fmtlib_testing::read_file(path).empty());
    }
    {
        SCOPED_TRACE("an error before the last page");
        kel::testing::TestManager manager;
        Bytes buffer(1 << 20);
        KEL_WriteKVDStorage* storage =
            KEL_WriteKVDStorage::create(manager, buffer.data(), static_cast<long>(buffer.size()));
        ASSERT_NE(storage, nullptr);
        ASSERT_TRUE(writePage(storage, manager, pageOf(3)));
        const long long written = storage->size();
        // The error is set on the manager, not by the storage: end_file() looks at the manager's
        // status and gives up the document even though its own page went well.
        manager.status(KEL_ERROR_IO_ERROR, "elsewhere in the job");
        storage->destroy();
        Bytes file(buffer.begin(), buffer.begin() + written);
        EXPECT_NE(kvdlib::testing::checkWithReader(file, ""), "") << "no tree, no trailer";
        // The buffer started as zeros, so a tree or trailer written after the first page would
        // lower this count.
        EXPECT_EQ(std::count(buffer.begin() + written, buffer.end(), 0),
                  static_cast<long>(buffer.size() - written))
            << "nothing after the first page";
    }
}

TEST(KelWriteKVDStorage, DocumentPastTheSizeLimitIsReported) {
    kel::testing::TestManager manager;
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(manager, 4096);
    auto* inflated =
        KEL_ObjectCreator<testing::InflatedOutputStorage>::create(manager, memory, false);
    ASSERT_NE(inflated, nullptr);
    // The limit itself is added to the reported size, so a single small page is enough to pass it
    // without writing a huge document.
    inflated->extra = KEL_WriteKVDStorageImpl::max_document_bytes;
    KEL_WriteKVDStorage* storage = KEL_WriteKVDStorage::create(manager, inflated);
    ASSERT_TRUE(writePage(storage, manager, pageOf(3)));
    // Either a false result or a status is enough here; the next lines then require the status
    // that terminate() sets when end_file() fails.
    EXPECT_FALSE(storage->destroy() && manager.status().code() == 0);
    EXPECT_EQ(manager.status().code(), KEL_ERROR_INVALID_OPERATION);
    EXPECT_STREQ(manager.status().message(), "KEL_WriteKVDStorageImpl::terminate()");
    // Neither layer owns the one below it, so each is destroyed by hand, from the outside in.
    inflated->destroy();
    memory->destroy();
}

TEST(KelWriteKVDStorage, RefusesBadPagesAndOutputs) {
    kel::testing::TestManager manager;
    EXPECT_EQ(KEL_WriteKVDStorage::create(manager, static_cast<KEL_OutputStorage*>(nullptr)),
              nullptr);
    Bytes buffer(4096);
    KEL_WriteKVDStorage* storage =
        KEL_WriteKVDStorage::create(manager, buffer.data(), static_cast<long>(buffer.size()));
    auto* impl = static_cast<KEL_WriteKVDStorageImpl*>(storage);
    KEL_Header header(manager);
    header.width = 8;
    header.height = 8;
    header.bits = 8;
    header.channels = 4;
    header.encode_type(KEL_EncodeType::jpeg());
    KEL_WriteKVDOption option;
    // Four channels match no branch of start_page(), which returns false without a status. The
    // code 0 also shows that the default option is valid, since an invalid one would set
    // KEL_ERROR_INVALID_PARAM.
    EXPECT_FALSE(impl->start_page(&header, &option)) << "four channels";
    EXPECT_EQ(manager.status().code(), 0u) << "refused without a status";
    // The zoom is just under the lower bound of 8, and the channels go back to 3 so that the
    // option is the only thing wrong.
    option.x_zoom(7.9);
    header.channels = 3;
    EXPECT_FALSE(impl->start_page(&header, &option));
    EXPECT_EQ(manager.status().code(), KEL_ERROR_INVALID_PARAM);
    storage->destroy();
}

}  // namespace
}  // namespace kel
