/*
 * Checks the Core Foundation containers, numbers, UUIDs and property lists through their C calls.
 * Created objects are held by own, and inner scopes end before the final retain counts are read,
 * so those counts show what the containers gave back. The property list test also needs outside
 * tools: plistutil turns one XML document into binary, and Python reads back what the writer made
 * in both forms.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/cf/CFRuntime.h"
#include "platform/cf/testing/CFTestSupport.h"

namespace {

using cftest::own;
using cftest::str;

TEST(CFCollections, ArraysAndDictionariesRetainTheirValues) {
    const auto value = str("v");
    {
        const auto array = own(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        CFArrayAppendValue(array.get(), value.get());
        CFArrayInsertValueAtIndex(array.get(), 0, value.get());
        // One reference belongs to the test and one to each of the two array slots, although both
        // hold the same object: 1 + 2 = 3. The copy below retains both slots again, giving 5.
        EXPECT_EQ(CFGetRetainCount(value.get()), 3);
        const auto copy = own(CFArrayCreateCopy(nullptr, array.get()));
        EXPECT_EQ(CFGetRetainCount(value.get()), 5);
        EXPECT_TRUE(CFEqual(copy.get(), array.get()));
        CFArrayRemoveValueAtIndex(array.get(), 0);
        EXPECT_EQ(CFArrayGetCount(array.get()), 1);
        EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), 1), nullptr);  // outside
        EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), -1), nullptr);
        // A copy is not mutable.
        CFArrayAppendValue(const_cast<CFMutableArrayRef>(copy.get()), value.get());
        EXPECT_EQ(CFArrayGetCount(copy.get()), 2);
    }
    // The array gave back its one remaining reference and the copy its two, so only the test's own
    // is left.
    EXPECT_EQ(CFGetRetainCount(value.get()), 1);

    // Null callbacks make the array store bare pointers, so the count stays at 1 and the caller
    // must keep the value alive.
    const auto plain = own(CFArrayCreateMutable(nullptr, 0, nullptr));
    CFArrayAppendValue(plain.get(), value.get());
    EXPECT_EQ(CFGetRetainCount(value.get()), 1);

    {
        const auto dictionary = own(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        // A mutable key is copied, so changing it later cannot move the entry.
        const auto key = own(CFStringCreateMutableCopy(nullptr, 0, CFSTR("k")));
        CFDictionarySetValue(dictionary.get(), key.get(), value.get());
        CFStringAppend(key.get(), CFSTR("!"));
        // A separately created string finds the entry, so keys are matched by content and not by
        // address.
        EXPECT_EQ(CFDictionaryGetValue(dictionary.get(), str("k").get()), value.get());
        EXPECT_EQ(CFDictionaryGetValue(dictionary.get(), key.get()), nullptr);
        CFDictionaryAddValue(dictionary.get(), CFSTR("k"), CFSTR("other"));  // keeps the first
        EXPECT_EQ(CFDictionaryGetValue(dictionary.get(), CFSTR("k")), value.get());
        CFDictionarySetValue(dictionary.get(), CFSTR("k"), CFSTR("other"));
        EXPECT_EQ(CFGetRetainCount(value.get()), 1);
        CFDictionarySetValue(dictionary.get(), CFSTR("n"), value.get());
        const void* keys[2];
        const void* values[2];
        CFDictionaryGetKeysAndValues(dictionary.get(), keys, values);
        // Replacing the value of k left the entry in its first place, so n, added later, is at
        // index 1.
        EXPECT_EQ(cftest::utf8(static_cast<CFStringRef>(keys[1])), "n");
        CFDictionaryRemoveValue(dictionary.get(), CFSTR("k"));
        EXPECT_EQ(CFDictionaryGetCount(dictionary.get()), 1);
        EXPECT_FALSE(CFDictionaryContainsKey(dictionary.get(), CFSTR("k")));
    }
    EXPECT_EQ(CFGetRetainCount(value.get()), 1);
}

TEST(CFValues, NumbersConvertAndReportLoss) {
    const std::int64_t big = 5000000000;
    const auto n = own(CFNumberCreate(nullptr, kCFNumberSInt64Type, &big));
    std::int32_t small = 0;
    // 5000000000 is above the 32-bit maximum of 2147483647, so the call must report loss; the
    // 64-bit read returns it unchanged.
    EXPECT_FALSE(CFNumberGetValue(n.get(), kCFNumberSInt32Type, &small));
    std::int64_t back = 0;
    EXPECT_TRUE(CFNumberGetValue(n.get(), kCFNumberSInt64Type, &back));
    EXPECT_EQ(back, big);
    const double half = 2.5;
    const auto r = own(CFNumberCreate(nullptr, kCFNumberDoubleType, &half));
    EXPECT_TRUE(CFNumberIsFloatType(r.get()));
    int cut = 0;
    // False means the value was not exact, not that nothing was written: 2.5 is still stored as 2,
    // and 1e300 below is clamped to the largest int.
    EXPECT_FALSE(CFNumberGetValue(r.get(), kCFNumberIntType, &cut));
    EXPECT_EQ(cut, 2);
    const double huge = 1e300;
    const auto h = own(CFNumberCreate(nullptr, kCFNumberDoubleType, &huge));
    EXPECT_FALSE(CFNumberGetValue(h.get(), kCFNumberIntType, &cut));
    EXPECT_EQ(cut, std::numeric_limits<int>::max());
    const int two = 2;
    const double twoReal = 2.0;
    // Equality goes by numeric value, not by stored type. The temporaries live until the end of
    // the full statement, so both numbers still exist while CFEqual runs.
    EXPECT_TRUE(CFEqual(own(CFNumberCreate(nullptr, kCFNumberIntType, &two)).get(),
                        own(CFNumberCreate(nullptr, kCFNumberDoubleType, &twoReal)).get()));
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));
    CFRelease(kCFBooleanTrue);  // shared constant: never freed
    EXPECT_TRUE(CFBooleanGetValue(kCFBooleanTrue));

    const auto uuid = own(CFUUIDCreate(nullptr));
    const auto text = own(CFUUIDCreateString(nullptr, uuid.get()));
    const std::string printed = cftest::utf8(text.get());
    // 32 hex digits and 4 hyphens. The assertion ends the test if the length is wrong, which keeps
    // the indexing below in range.
    ASSERT_EQ(printed.size(), 36u);
    const CFUUIDBytes b = CFUUIDGetUUIDBytes(uuid.get());
    char first[3];
    std::snprintf(first, sizeof first, "%02X", b.byte0);
    EXPECT_EQ(printed.substr(0, 2), first);
    // Groups of 8 and 4 digits with their hyphens fill indexes 0 to 13, so index 14 starts the
    // third group.
    EXPECT_EQ(printed[14], '4');  // random version
}

TEST(CFPropertyList, ReadsWhatPlistutilWritesAndWritesItBack) {
    cftest::ScratchFolder folder;
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>Name</key><string>Gr&#252;&#223;e</string>
<key>Count</key><integer>-12</integer>
<key>Ratio</key><real>0.5</real>
<key>On</key><true/>
<key>Blob</key><data>AAEC</data>
<key>List</key><array><string>a</string><integer>7</integer></array>
</dict></plist>
)";
    cftest::writeFile(folder / "in.plist", xml);
    cftest::run("plistutil -i " + folder / "in.plist" + " -o " + folder / "in.bplist" + " -f bin");
    std::vector<cftest::Owned<CFPropertyListRef>> lists;
    for (const char* name : {"in.plist", "in.bplist"}) {
        const std::string bytes = cftest::readFile(folder / name);
        const auto data = own(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                           static_cast<CFIndex>(bytes.size())));
        CFPropertyListFormat format{};
        lists.push_back(
            own(CFPropertyListCreateWithData(nullptr, data.get(), 0, &format, nullptr)));
        ASSERT_NE(lists.back(), nullptr) << name;
        EXPECT_EQ(format, std::string(name).ends_with("bplist") ? kCFPropertyListBinaryFormat_v1_0
                                                                : kCFPropertyListXMLFormat_v1_0);
    }
    EXPECT_TRUE(CFEqual(lists[0].get(), lists[1].get()));
    const auto dictionary = static_cast<CFDictionaryRef>(lists[0].get());
    // The expected literal is split before the e because a hex escape takes in every hex digit
    // that follows, and e is one.
    EXPECT_EQ(cftest::utf8(static_cast<CFStringRef>(CFDictionaryGetValue(dictionary, CFSTR("Name")))),
              "Gr\xc3\xbc\xc3\x9f" "e");
    const auto blob = static_cast<CFDataRef>(CFDictionaryGetValue(dictionary, CFSTR("Blob")));
    // The base64 letters AAEC stand for 0, 0, 4 and 2, six bits each, which pack into the bytes 0,
    // 1 and 2.
    EXPECT_EQ(cftest::bytes(blob), (std::vector<UInt8>{0, 1, 2}));

    // Written in both forms, Python's plistlib reads the same document back.
    const auto dump = [](const std::string& path) {
        // Sorted keys make the text independent of entry order, and default=repr prints the bytes
        // value, for which JSON has no form.
        return cftest::run("/usr/bin/python3 -c \"import json, plistlib; print(json.dumps("
                           "plistlib.load(open('" + path + "', 'rb')), sort_keys=True, "
                           "default=repr))\"");
    };
    const std::string expected = dump(folder / "in.plist");
    // A failing Python run could print nothing each time, and equal empty texts would then pass
    // the comparisons below.
    ASSERT_NE(expected, "");
    for (const auto format : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
        const auto written =
            own(CFPropertyListCreateData(nullptr, dictionary, format, 0, nullptr));
        ASSERT_NE(written, nullptr);
        const auto bytes = cftest::bytes(written.get());
        cftest::writeFile(folder / "out", std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(dump(folder / "out"), expected);
    }

    CFErrorRef error = nullptr;
    const auto junk = own(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("<plist"), 6));
    EXPECT_EQ(CFPropertyListCreateWithData(nullptr, junk.get(), 0, nullptr, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(CFErrorGetCode(error), 3840);
    CFRelease(error);
    // Keys must be strings.
    const auto bad = own(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                   &kCFTypeDictionaryValueCallBacks));
    // The dictionary itself takes a boolean key; it is the writer that refuses it, with null for
    // the whole document.
    CFDictionarySetValue(bad.get(), kCFBooleanTrue, CFSTR("x"));
    EXPECT_EQ(CFPropertyListCreateData(nullptr, bad.get(), kCFPropertyListXMLFormat_v1_0, 0,
                                       nullptr),
              nullptr);
}

}  // namespace
