// Tag getters and setters over directories read from hand-made files.
#include <gtest/gtest.h>

#include <string>

#include "kel/src/core/QVTIFF/public/qvtiff_imagefiledirectory.h"
#include "kel/src/core/tiff/public/kel_tiffattributes.h"
#include "kel/src/core/tiff/public/kel_tiffimagefiledirectory.h"
#include "kel/src/core/tiff/source/kel_tifftagvaluegetter.h"
#include "kel/src/core/tiff/source/kel_tifftagvaluesetter.h"
#include "kel/src/core/tiff/testing/kel_tiff_bytestorages.h"
#include "kel/src/core/tiff/testing/kel_tiff_pagebuilder.h"
#include "kel/src/core/tiff/testing/kel_tiff_recordingmanager.h"
#include "kel/src/framework/testing/kel_allocationfault.h"

namespace kel {
namespace {

using testing::AllocationFault;
using testing::PageBuilder;
using Compression = KEL_TIFFAttributes::Compression;
using Rational = KEL_TIFFRational<unsigned int>;

// A field type the reader does not take: a tag that carries it is present in the directory but
// marked bad.
constexpr unsigned short kOddType = 99;

// Gives each test a directory read from a built file and a manager that remembers the statuses.
// The manager is declared first because the storages and the directory are constructed with it and
// must be destroyed before it.
class TagAccessorTest : public ::testing::Test {
protected:
    // Reads the directory of a one-page file into directory_.
    void load(const PageBuilder& page) {
        KEL_InputStorage* storage = storages_.input(page.build());
        ASSERT_TRUE(directory_.load(storage, page.directory_offset(0),
                                    KEL_TIFFImageFileHeader::little_endian, 0));
        // Drops whatever loading recorded, so that a test sees the statuses of its getters alone.
        manager_.forget();
    }
    // The getters and setters take the base directory type; these two give directory_ as that
    // type.
    const QVTIFF_ImageFileDirectory& qvtiff() const { return directory_; }
    QVTIFF_ImageFileDirectory& qvtiff() { return directory_; }

    testing::RecordingManager manager_;
    testing::ByteStorages storages_{manager_};
    KEL_TIFFImageFileDirectory directory_{manager_};
};

// Runs the four getters over a tag that is not there (299), one of a bad type (300) and one with
// no values (301). All must return true and leave their containers as they were; only the bad type
// adds a warning.
TEST_F(TagAccessorTest, AbsentBadAndEmptyTagsLeaveTheContainerAndCountAsAbsent) {
    load(PageBuilder().entry(300, kOddType, 1, {1, 0, 0, 0}).shorts(301, {}));
    struct Case {
        unsigned short tag;
        unsigned int warning;
    };
    for (const Case& c : {Case{299, 0}, Case{300, KEL_WARNING_INVALID_ATTRIBUTE}, Case{301, 0}}) {
        SCOPED_TRACE(c.tag);
        manager_.forget();
        // Starts each container with recognizable contents, so that a resize or a clear would show
        // in the checks below.
        KEL_Vector<unsigned short> shorts(manager_, 2, 7);
        KEL_Vector<Compression> enums(manager_, 1, Compression{7});
        KEL_Vector<Rational> rationals(manager_, 1, Rational(3, 4, false));
        KEL_BasicString<char> text(manager_);
        text.assign("kept");
        EXPECT_TRUE(
            (KEL_TIFFTagValueGetter<unsigned short, KEL_Vector<unsigned short> >(manager_, qvtiff())
                 .get_values(c.tag, shorts)));
        EXPECT_TRUE(KEL_TIFFEnumGetter<Compression>(manager_, qvtiff()).get_values(c.tag, enums));
        // The enumeration and rational getters read into a temporary first and return before the
        // resize when it stays empty.
        EXPECT_TRUE((KEL_TIFFRationalGetter<unsigned int, Rational>(manager_, qvtiff())
                         .get_values(c.tag, rationals)));
        EXPECT_TRUE(KEL_TIFFAsciiGetter(manager_, qvtiff()).get_values(c.tag, text));
        EXPECT_EQ(shorts.size(), 2u);
        EXPECT_EQ(shorts[0], 7);
        EXPECT_EQ(enums[0], 7u);
        EXPECT_EQ(rationals[0], Rational(3, 4, false));
        EXPECT_STREQ(text.c_str(), "kept");
        EXPECT_EQ(manager_.status().ext_code(), c.warning);
        if (c.warning != 0) {
            // The other getters all read through KEL_TIFFTagValueGetter, so its text and file name
            // are expected whichever getter recorded last.
            EXPECT_STREQ(manager_.status().message(), "KEL_TIFFTagGetter::get_values()");
            EXPECT_STREQ(manager_.status().file_name(), "kel_tifftagvaluegetter.h");
        }
    }
}

// Fails one chosen allocation in each getter and checks that the status names the getter whose
// container could not grow. The texts differ because the enumeration and rational getters fill a
// temporary through the value getter before they resize their own output.
TEST_F(TagAccessorTest, AContainerThatCannotGrowFailsWithTheGetterOfThatContainer) {
    load(PageBuilder()
             .shorts(259, {5})
             .rational(282, 300, 1)
             .shorts(258, {8, 8, 8})
             .ascii(305, "a text longer than a short string"));
    struct Case {
        const char* name;
        // Which allocation fails, counted from 1. For an enumeration, 1 is the temporary vector
        // and 2 the output; for text, 1 is the string and 2 the byte vector that convert reads
        // through.
        unsigned long fail_at;
        const char* text;
        // A plain function pointer, so the lambdas capture nothing and get the manager and
        // directory as arguments.
        bool (*get)(KEL_Manager&, const QVTIFF_ImageFileDirectory&);
    };
    const Case cases[] = {
        {"values", 1, "KEL_TIFFTagGetter::get_values()",
         [](KEL_Manager& m, const QVTIFF_ImageFileDirectory& d) {
             KEL_Vector<unsigned short> out(m);
             return KEL_TIFFTagValueGetter<unsigned short, KEL_Vector<unsigned short> >(m, d)
                 .get_values(258, out);
         }},
        {"enumeration temporary", 1, "KEL_TIFFTagGetter::get_values()",
         [](KEL_Manager& m, const QVTIFF_ImageFileDirectory& d) {
             KEL_Vector<Compression> out(m);
             return KEL_TIFFEnumGetter<Compression>(m, d).get_values(259, out);
         }},
        {"enumeration", 2, "KEL_TIFFEnumGetter::get_values()",
         [](KEL_Manager& m, const QVTIFF_ImageFileDirectory& d) {
             KEL_Vector<Compression> out(m);
             return KEL_TIFFEnumGetter<Compression>(m, d).get_values(259, out);
         }},
        {"rational", 2, "KEL_TIFFRationalGetter::get_values()",
         [](KEL_Manager& m, const QVTIFF_ImageFileDirectory& d) {
             KEL_Vector<Rational> out(m);
             return KEL_TIFFRationalGetter<unsigned int, Rational>(m, d).get_values(282, out);
         }},
        {"text", 1, "KEL_TIFFTagGetter::get_values()",
         [](KEL_Manager& m, const QVTIFF_ImageFileDirectory& d) {
             KEL_BasicString<char> out(m);
             return KEL_TIFFAsciiGetter(m, d).get_values(305, out);
         }},
        {"text bytes", 2, "KEL_TIFFTagGetter::get_values()",
         [](KEL_Manager& m, const QVTIFF_ImageFileDirectory& d) {
             KEL_BasicString<char> out(m);
             return KEL_TIFFAsciiGetter(m, d).get_values(305, out);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager_.forget();
        bool got = true;
        {
            // The fault lives only in this block, so the checks after it can allocate again.
            AllocationFault fault(c.fail_at);
            got = c.get(manager_, qvtiff());
            // Without this, a getter that made fewer allocations than fail_at would not have been
            // tested at all.
            ASSERT_TRUE(fault.fired());
        }
        EXPECT_FALSE(got);
        EXPECT_EQ(manager_.status().code(), KEL_ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_TRUE(manager_.recorded(KEL_ERROR_NOT_ENOUGH_MEMORY, c.text));
    }
}

// Only the last character is looked at, and only one is erased: four stored bytes ending in two
// NULs read as three, while text without a NUL loses nothing.
TEST_F(TagAccessorTest, AsciiDropsExactlyOneTrailingNul) {
    struct Case {
        std::string stored;
        std::string read;
    };
    // The explicit lengths keep the NULs, which a construction from a plain literal would stop at.
    const Case cases[] = {{std::string("ab\0\0", 4), std::string("ab\0", 3)},
                          {std::string("ab\0", 3), "ab"},
                          {"abcdef", "abcdef"},
                          {std::string("a\0b\0", 4), std::string("a\0b", 3)}};
    for (const Case& c : cases) {
        load(PageBuilder().ascii(305, c.stored));
        KEL_BasicString<char> text(manager_);
        ASSERT_TRUE(KEL_TIFFAsciiGetter(manager_, qvtiff()).get_values(305, text));
        // Compared by size and not as a C string, or an inner NUL would hide the rest.
        EXPECT_EQ(std::string(text.data(), text.size()), c.read);
    }
}

// The getter asks for unsigned int whatever the stored type is, so SHORT (3), BYTE (1) and LONG
// (4) tags give the same kind of result, and the cast to the enumeration does not check the value.
TEST_F(TagAccessorTest, EnumerationsReadAlikeFromEveryIntegerTypeAndKeepUnnamedValues) {
    PageBuilder page;
    page.entry(259, 3, 1, page.u16(5)).entry(262, 1, 1, {2}).entry(284, 4, 1, page.u32(2));
    page.shorts(317, {54321});
    load(page);
    struct Case {
        unsigned short tag;
        unsigned int value;
    };
    // Compression serves for all four tags, as the getter does not relate the enumeration to the
    // tag number.
    for (const Case& c : {Case{259, 5}, Case{262, 2}, Case{284, 2}, Case{317, 54321}}) {
        KEL_Vector<Compression> out(manager_);
        ASSERT_TRUE(KEL_TIFFEnumGetter<Compression>(manager_, qvtiff()).get_values(c.tag, out));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], c.value) << c.tag;
    }
}

// Pushes one tag through each kind of setter, then checks the stored types, counts and values, and
// reads the rational back through its getter.
TEST_F(TagAccessorTest, SettersMakeTheTagsTheirValuesAsk) {
    KEL_TIFFImageFileDirectory made(manager_);
    QVTIFF_ImageFileDirectory& directory = made;
    ASSERT_TRUE(KEL_TIFFTagValueSetter<unsigned int>(manager_, directory).push_value(256, 4, 1700));
    KEL_BasicString<char> text(manager_);
    text.assign("seven c");
    ASSERT_TRUE(KEL_TIFFAsciiSetter<unsigned char>(manager_, directory).push_values(305, 2, text));
    const char inner_nul[] = {'a', 'b', 'c', '\0', 'd', 'e'};
    text.clear();
    // Appended by length, so that the NUL and the characters behind it do get into the string.
    text.append(inner_nul, sizeof inner_nul);
    ASSERT_TRUE(KEL_TIFFAsciiSetter<unsigned char>(manager_, directory).push_values(306, 2, text));
    KEL_Vector<Rational> rationals(manager_, 1, Rational(72, 1, false));
    ASSERT_TRUE((KEL_TIFFRationalSetter<unsigned int, Rational>(manager_, directory)
                     .push_values(282, 5, rationals)));

    const QVTIFF_Tag* width = directory.get_tag(256);
    ASSERT_NE(width, nullptr);
    unsigned int value = 0;
    EXPECT_EQ(width->type(), 4);
    EXPECT_EQ(width->count(), 1u);
    EXPECT_EQ(width->get_values(&value, 1), 1u);
    EXPECT_EQ(value, 1700u);
    // The seven characters of "seven c" and the ending NUL.
    EXPECT_EQ(directory.get_tag(305)->count(), 8u);
    // "abc" and its NUL: the setter measures up to the first NUL, so "de" is not stored.
    EXPECT_EQ(directory.get_tag(306)->count(), 4u);

    // Read back, a rational is specified.
    KEL_Vector<Rational> back(manager_);
    ASSERT_TRUE((
        KEL_TIFFRationalGetter<unsigned int, Rational>(manager_, directory).get_values(282, back)));
    ASSERT_EQ(back.size(), 1u);
    // It was pushed with specified false; the flag is not stored, and the getter sets it to true.
    EXPECT_EQ(back[0], Rational(72, 1, true));
    EXPECT_EQ(manager_.status().ext_code(), 0u);
}

// Covers two failures: a field type for which no tag can be made, and no memory for the
// one-element vector of push_value. Neither may leave a tag in the directory.
TEST_F(TagAccessorTest, ASetterThatCannotMakeItsTagRecordsFromTheSetterHeader) {
    KEL_TIFFImageFileDirectory made(manager_);
    QVTIFF_ImageFileDirectory& directory = made;
    // Type 14 fails inside push_made_tag, which reports each of its failures as lack of memory.
    EXPECT_FALSE(KEL_TIFFTagValueSetter<unsigned int>(manager_, directory).push_value(256, 14, 1));
    EXPECT_EQ(manager_.status().ext_code(), KEL_ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_STREQ(manager_.status().message(), "KEL_TIFFTagSetter::push_values()");
    EXPECT_STREQ(manager_.status().file_name(), "kel_tifftagvaluesetter.h");
    EXPECT_EQ(directory.n_tags(), 0);

    manager_.forget();
    {
        // The first allocation is the vector in push_value, before push_values is called, so the
        // text expected below is that of push_value.
        AllocationFault fault(1);
        EXPECT_FALSE(
            KEL_TIFFTagValueSetter<unsigned int>(manager_, directory).push_value(256, 4, 1));
    }
    EXPECT_TRUE(manager_.recorded(KEL_ERROR_NOT_ENOUGH_MEMORY, "KEL_TIFFTagSetter::push_value()"));
    EXPECT_EQ(directory.n_tags(), 0);
}

}  // namespace
}  // namespace kel
