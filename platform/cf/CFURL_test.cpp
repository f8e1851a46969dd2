/*
 * Checks that URLs are split into scheme, host, port, net location and path, that malformed text
 * yields no URL, and that file paths survive the trip into a file URL and back. The tests reach
 * results through two local helpers: one builds an owned URL from UTF-8 text, the other turns a
 * string reference into comparable text. References returned by Create and Copy calls are wrapped
 * in `own`, while those from Get calls are borrowed and stay unwrapped.
 */
#include <gtest/gtest.h>

#include "platform/cf/CFRuntime.h"
#include "platform/cf/testing/CFTestSupport.h"

namespace {

using cftest::own;
using cftest::str;

cftest::Owned<CFURLRef> url(const std::string& text) {
    return own(CFURLCreateWithString(nullptr, str(text).get(), nullptr));
}

std::string text(CFStringRef s) { return s == nullptr ? "<null>" : cftest::utf8(s); }

TEST(CFURL, PartsOfHttpURLs) {
    const struct {
        const char* url;
        const char* host;
        // -1 stands for a URL that names no port; the scheme's default is not filled in.
        SInt32 port;
        const char* netLocation;
        const char* path;
    } cases[] = {
        {"http://192.168.0.5:80/aio-svc/scan", "192.168.0.5", 80, "192.168.0.5:80",
         "/aio-svc/scan"},
        {"http://[fe80:2:0:0:0:0:0:1]:8080/x?q#f", "fe80:2:0:0:0:0:0:1", 8080,
         "[fe80:2:0:0:0:0:0:1]:8080", "/x"},
        {"http://user@printer.local/", "printer.local", -1, "user@printer.local", "/"},
        {"http://h", "h", -1, "h", ""},
    };
    for (const auto& c : cases) {
        const auto u = url(c.url);
        // Stops the test here, since the calls below need a URL to work on.
        ASSERT_NE(u, nullptr) << c.url;
        EXPECT_EQ(text(own(CFURLCopyScheme(u.get())).get()), "http");
        EXPECT_EQ(text(own(CFURLCopyHostName(u.get())).get()), c.host) << c.url;
        EXPECT_EQ(CFURLGetPortNumber(u.get()), c.port) << c.url;
        EXPECT_EQ(text(own(CFURLCopyNetLocation(u.get())).get()), c.netLocation) << c.url;
        EXPECT_EQ(text(own(CFURLCopyPath(u.get())).get()), c.path) << c.url;
        EXPECT_EQ(text(CFURLGetString(u.get())), c.url);
    }
}

TEST(CFURL, TextOutsideTheURLCharacterSetMakesNoURL) {
    // In order: no text, a space, a line break, a control character, two broken percent escapes,
    // raw UTF-8 bytes and angle brackets.
    for (const char* bad : {"", "http://a b/", "http://host/\r\nX-Injected: 1", "http://h/\x7f",
                            "http://h/%zz", "http://h/%4", "http://h/\xc3\xa9", "http://h/<x>"}) {
        EXPECT_EQ(url(bad), nullptr) << bad;
    }
    EXPECT_NE(url("http://h/%41%2f"), nullptr);
}

TEST(CFURL, FileURLsAndPathComponents) {
    // The last argument marks a directory, which is why the URL text below ends in a slash.
    const auto folder = own(CFURLCreateWithFileSystemPath(
        nullptr, str("/tmp/a b/\xc3\xa9t\xc3\xa9").get(), kCFURLPOSIXPathStyle, true));
    EXPECT_EQ(text(CFURLGetString(folder.get())), "file:///tmp/a%20b/%C3%A9t%C3%A9/");
    EXPECT_TRUE(CFURLHasDirectoryPath(folder.get()));
    EXPECT_EQ(text(own(CFURLCopyLastPathComponent(folder.get())).get()), "\xc3\xa9t\xc3\xa9");
    // The "#" belongs to the file name. Left unescaped it would start a fragment, and the path
    // read back would end at "x".
    const auto file = own(CFURLCreateCopyAppendingPathComponent(nullptr, folder.get(),
                                                                str("x#1.pxd").get(), false));
    EXPECT_FALSE(CFURLHasDirectoryPath(file.get()));
    EXPECT_EQ(text(own(CFURLCopyFileSystemPath(file.get(), kCFURLPOSIXPathStyle)).get()),
              "/tmp/a b/\xc3\xa9t\xc3\xa9/x#1.pxd");
    UInt8 path[64];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(file.get(), true, path, sizeof path));
    EXPECT_STREQ(reinterpret_cast<char*>(path), "/tmp/a b/\xc3\xa9t\xc3\xa9/x#1.pxd");
    // The path takes 22 bytes and a terminator, so 10 bytes must give failure rather than a
    // shortened path.
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(file.get(), true, path, 10));  // too small

    const auto parent = own(CFURLCreateCopyDeletingLastPathComponent(nullptr, file.get()));
    EXPECT_TRUE(CFEqual(parent.get(), folder.get()));
    // Removing the only component of "/a" has to stop at the root.
    const auto root = own(CFURLCreateCopyDeletingLastPathComponent(
        nullptr, own(CFURLCreateWithFileSystemPath(nullptr, CFSTR("/a"), kCFURLPOSIXPathStyle,
                                                   false))
                     .get()));
    EXPECT_EQ(text(CFURLGetString(root.get())), "file:///");

    const auto relative = own(CFURLCreateWithString(nullptr, CFSTR("c/d"), folder.get()));
    EXPECT_EQ(text(own(CFURLCopyFileSystemPath(relative.get(), kCFURLPOSIXPathStyle)).get()),
              "/tmp/a b/\xc3\xa9t\xc3\xa9/c/d");
    // Compares pointers: the base must be the very object passed in, not just an equal URL.
    EXPECT_EQ(CFURLGetBaseURL(relative.get()), folder.get());
}

}  // namespace
