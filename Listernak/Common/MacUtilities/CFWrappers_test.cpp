/*
 * Runs the wrappers on real runtime objects: who releases a reference, what a failed creation
 * throws and prints, and how strings, data and arrays behave at their edges. Ownership is checked
 * through retain counts, so each block scope matters: its end runs the destructor whose effect the
 * next line measures.
 */
#include "Listernak/Common/MacUtilities/CFWrappers.h"
#include "Listernak/Common/MacUtilities/URLUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "platform/cf/testing/CFTestSupport.h"

namespace {

using namespace MacUtilities;
using cftest::str;

// Views borrow, holders own: under ASan and LSan a missing or doubled release shows up here.
TEST(CFWrappers, OwnershipOfViewsAndHolders) {
    CFStringRef created = CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8);
    { const CFStringClass view(created); }
    EXPECT_EQ(CFGetRetainCount(created), 1);  // a view never releases
    // Gives the holder a reference of its own to release, so `created` outlives the block.
    CFRetain(created);
    { const AutoCFString holder(created); }
    EXPECT_EQ(CFGetRetainCount(created), 1);  // the holder released its reference
    CFStringRef handedOn;
    {
        AutoCFString holder(created);
        // The holder took over the one remaining reference; after Detach its destructor has
        // nothing to release, and the count stays 1.
        handedOn = holder.Detach();
        EXPECT_TRUE(holder.IsNull());
    }
    EXPECT_EQ(CFGetRetainCount(handedOn), 1);
    AutoCFString last(handedOn);
    // Free also clears the reference, so the destructor does not release it a second time.
    last.Free();
    EXPECT_TRUE(last.IsNull());

    // A Get result is borrowed: a view, never a holder.
    const CFArrayRef array = CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks);
    { const AutoCFArray holder(array, true); }

    EXPECT_THROW(CFStringClass(nullptr, true), std::bad_alloc);
    EXPECT_THROW(AutoCFURL(nullptr, true), std::bad_alloc);
    EXPECT_NO_THROW(CFStringClass(nullptr, false));
}

TEST(CFWrappers, FailingCreationThrowsMemFullAfterItsDiagnostic) {
    // An overlong form of "/", which UTF-8 forbids.
    const UInt8 invalid[] = {0xC0, 0xAF};
    testing::internal::CaptureStderr();
    try {
        AutoCFString bad(invalid, 2, kCFStringEncodingUTF8, false);
        FAIL() << "made a string of invalid UTF-8";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), -108);
    }
    const std::string line = testing::internal::GetCapturedStderr();
    // regex_match must cover the whole capture, so exactly one line is allowed. The line number is
    // left open so that edits to the source do not break the test.
    EXPECT_TRUE(std::regex_match(line, std::regex("throw : FILE=Common/MacUtilities/CFWrappers, "
                                                  "LINE=[0-9]+\n")))
        << line;
    // The standard out-of-memory exception writes no line.
    testing::internal::CaptureStderr();
    EXPECT_THROW(CFDataClass(nullptr, true), std::bad_alloc);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(CFWrappers, StringOperations) {
    // The literal is split before "e" because a hex escape would otherwise take that letter as
    // another digit. The text has seven characters.
    const auto text = str("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac");
    const CFStringClass view(text.get());
    std::string latin;
    EXPECT_TRUE(view.GetString(latin, kCFStringEncodingISOLatin1, '?'));  // loss bytes count
    EXPECT_EQ(latin, "Gr\xfc\xdf" "e ?");
    // Latin-1 lacks the euro sign, so without a loss byte the conversion stops in front of it.
    EXPECT_FALSE(view.GetString(latin, kCFStringEncodingISOLatin1));
    EXPECT_EQ(latin, "Gr\xfc\xdf" "e ");
    std::vector<char> utf8;
    EXPECT_TRUE(view.GetString(utf8, kCFStringEncodingUTF8));
    EXPECT_STREQ(utf8.data(), "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac");
    const AutoCFMutableData data(CFDataCreateMutable(nullptr, 0), true);
    EXPECT_TRUE(view.GetBytes(CFRangeMake(0, 2), data, kCFStringEncodingUTF16BE));
    // Two characters give four bytes: without an external representation there is no byte order
    // mark.
    EXPECT_EQ(cftest::bytes(data), (std::vector<UInt8>{0, 'G', 0, 'r'}));
    EXPECT_EQ(CStringBuffer(text.get(), kCFStringEncodingASCII).c_str(), std::string("Gr??e ?"));

    HFSUniStr255 name{};
    const auto longName = str(std::string(300, 'n'));
    EXPECT_FALSE(CFStringClass(longName.get()).GetCharacters(name));
    EXPECT_EQ(name.length, 255);
    EXPECT_TRUE(view.GetCharacters(name));
    EXPECT_EQ(name.length, 7);
    // The upper-case U umlaut must match the lower-case one, so case folding has to reach beyond
    // ASCII.
    EXPECT_TRUE(name == str("GR\xc3\x9c\xc3\x9f" "E \xe2\x82\xac").get());
    EXPECT_TRUE(name != str("Gru").get());

    EXPECT_TRUE(CFStringClass(CFSTR("list.TXT")).EndsWith(CFSTR(".txt"), 33));
    EXPECT_FALSE(CFStringClass(CFSTR("t")).EndsWith(CFSTR(".txt"), 33));
    const struct {
        const char* string;
        const char* suffix;
        const char* result;
    } suffixes[] = {{"list.txt", ".TXT", "list"}, {"list.doc", ".TXT", "list.doc"},
                    {".txt", ".txt", ""},         {"xt", ".txt", "xt"}};
    for (const auto& c : suffixes) {
        const AutoCFMutableString s(str(c.string).get(), 0);
        RemoveSuffix(s, str(c.suffix).get());
        EXPECT_EQ(cftest::utf8(s), c.result) << c.string;
    }
    const AutoCFMutableString path(CFSTR("a/b/c"), 0);
    // The temporary view borrows the string that `path` owns, so both edits show in `path`.
    CFMutableStringClass(path).SlashToColon().Append(nullptr, CFSTR("-%d-%@"), 5, CFSTR("z"));
    EXPECT_EQ(cftest::utf8(path), "a:b:c-5-z");
}

TEST(CFWrappers, DataSearchArraysAndIterators) {
    // The length comes from strlen, so the samples cannot hold a zero byte.
    const auto data = [](const char* bytes) {
        return cftest::own(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes),
                                        static_cast<CFIndex>(std::strlen(bytes))));
    };
    // "aab" with "ab" fails at its second character and must be tried again from index 1; "ab"
    // with "abc" is a pattern longer than the data.
    const struct {
        const char* data;
        const char* pattern;
        bool found;
    } cases[] = {{"aab", "ab", true}, {"xab", "ab", true}, {"ab", "abc", false},
                 {"abcab", "ca", true}, {"aaa", "b", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(CFDataClass(data(c.data).get()).Seach(data(c.pattern).get()), c.found)
            << c.data << " " << c.pattern;
    }

    const AutoCFMutableArray array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks), true);
    // The null ends the list, so "c" is not appended.
    CFMutableArrayClass(array).AppendValues(CFSTR("a"), CFSTR("b"), nullptr, CFSTR("c"));
    EXPECT_EQ(CFArrayGetCount(array), 2);
    const CFMutableArrayClass view(array);
    // The iterator keeps a reference to the view, so the view must be a named object that outlives
    // it.
    _CFArrayIterator<CFMutableArrayClass, CFStringRef> it(view);
    EXPECT_EQ(cftest::utf8(*it), "a");
    ++it;
    EXPECT_EQ(cftest::utf8(*it), "b");
    ++it;
    // Index 2 equals the count, which yields null instead of reading past the array.
    EXPECT_EQ(*it, nullptr);
    ++it;
    EXPECT_EQ(it.Index(), 2);  // never past the count

    const AutoCFSystemTimeZone zone;
    EXPECT_FALSE(zone.IsNull());
}

}  // namespace
