/*
 * Tests URL building, creation of file-system objects and framework loading against outside
 * evidence: Python parses the built URLs, std::filesystem looks at what was created, and a real
 * shared library is loaded. Files are made in scratch folders. Expected errors are caught by code,
 * with stderr captured around them because throwing writes a log line there.
 */
#include "Listernak/Common/MacUtilities/URLUtilities.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <cstdlib>
#include <filesystem>

#include "Listernak/Common/MacUtilities/FileUtilities.h"
#include "platform/cf/testing/CFTestSupport.h"

namespace {

using namespace MacUtilities;
using cftest::str;

// Lower case without leading zeros, as the groups of the built IPv6 address are written.
std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

TEST(BuildURLString, HostsPortsAndPaths) {
    // The index of the loopback interface belongs to the running system, so the link-local
    // expectations are put together from it. 0 means that there is no interface of that name.
    const unsigned lo = if_nametoindex("lo");
    ASSERT_NE(lo, 0u);
    const struct {
        const char* host;
        SInt32 port;
        const char* path;  // nullptr: none
        std::string expected;  // "" when refused
        std::string parsed;    // host, port and path as Python reads the URL back
    } cases[] = {
        {"192.168.0.5", 80, nullptr, "http://192.168.0.5:80/", "192.168.0.5 80 /"},
        {"192.168.0.5", 0, "/svc", "http://192.168.0.5/svc", "192.168.0.5 None /svc"},
        {"2001:db8::1", 0, nullptr, "http://[2001:db8:0:0:0:0:0:1]/", "2001:db8::1 None /"},
        {"fe80::1%lo", 0, "/svc", "http://[fe80:" + hex(lo) + ":0:0:0:0:0:1]/svc",
         "fe80:" + hex(lo) + "::1 None /svc"},
        {"printer.local", 8080, "/aio-svc/scan", "http://printer.local:8080/aio-svc/scan",
         "printer.local 8080 /aio-svc/scan"},
        {"127.0.0.1:5000", 0, "/x", "http://127.0.0.1:5000/x", "127.0.0.1 5000 /x"},
        {"host/evil", 0, nullptr, "", ""},
        {"user@host", 0, nullptr, "", ""},
        {"a b", 0, nullptr, "", ""},
        {"h\r\nHost: x", 0, nullptr, "", ""},
    };
    for (const auto& c : cases) {
        const AutoCFString path(c.path ? str(c.path).release() : nullptr);
        const AutoCFString url(BuildURLString(CFSTR("http"), str(c.host).get(), c.port, path));
        // A refused host has no URL to read back, so the case ends with the null check.
        if (c.expected.empty()) {
            EXPECT_TRUE(url.IsNull()) << c.host;
            continue;
        }
        ASSERT_FALSE(url.IsNull()) << c.host;
        const std::string text = cftest::utf8(url);
        EXPECT_EQ(text, c.expected);
        // ip_address shortens the address, so the full form 2001:db8:0:0:0:0:0:1 is compared as
        // 2001:db8::1. A name such as printer.local raises ValueError and stays as it is.
        const std::string parsed = cftest::run(
            "/usr/bin/python3 -c \"import sys, ipaddress, urllib.parse as p\n"
            "u = p.urlsplit(sys.argv[1]); h = u.hostname\n"
            "try: h = str(ipaddress.ip_address(h))\nexcept ValueError: pass\n"
            "print(h, u.port, u.path)\" '" + text + "'");
        EXPECT_EQ(parsed, c.parsed + "\n") << text;
    }
}

TEST(CFURLClass, CreatesMissingFoldersFromTheTopDown) {
    cftest::ScratchFolder folder;
    // The final false marks the URL as naming a file, so book.pxd must become a regular file while
    // the components above it become folders.
    const AutoCFURL file(CFURLCreateWithFileSystemPath(
                             nullptr, str(folder / "a/b/c/book.pxd").get(), kCFURLPOSIXPathStyle,
                             false),
                         true);
    EXPECT_FALSE(CFURLClass(file).CreateFSObject());  // its parent is missing
    EXPECT_TRUE(CFURLClass(file).CreateFSObjectRecursively());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b/c"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "a/b/c/book.pxd"));
    EXPECT_TRUE(CFURLClass(file).CreateFSObjectRecursively());  // exists: nothing to do

    // A file stands where a folder is wanted.
    cftest::writeFile(folder / "plain", "");
    const AutoCFURL under(CFURLCreateWithFileSystemPath(nullptr, str(folder / "plain/x/y").get(),
                                                        kCFURLPOSIXPathStyle, false),
                          true);
    testing::internal::CaptureStderr();
    try {
        // Neither y nor plain/x exists, so the recursion climbs to plain. That is a file where the
        // URL names a folder, so it does not count as existing, and creating a folder of the same
        // name fails with -48.
        CFURLClass(under).CreateFSObjectRecursively();
        FAIL() << "created below a file";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), -48);
    }
    // Ends the capture and drops the logged text.
    testing::internal::GetCapturedStderr();

    std::string path;
    EXPECT_TRUE(CFURLClass(file).GetFileSystemRepresentation(path, true));
    EXPECT_EQ(path, folder / "a/b/c/book.pxd");
    // 1,100 letters and the slash do not fit the buffer of 1,026 bytes, so the conversion must
    // return false.
    const AutoCFURL deep(CFURLCreateWithFileSystemPath(
                             nullptr, str("/" + std::string(1100, 'd')).get(),
                             kCFURLPOSIXPathStyle, false),
                         true);
    EXPECT_FALSE(CFURLClass(deep).GetFileSystemRepresentation(path, true));
}

TEST(LoadFrameworkBundle, LoadsFromTheInstallRootsFrameworks) {
    cftest::ScratchFolder root;
    const std::string framework = root / "Frameworks/Zed.framework";
    std::filesystem::create_directories(framework + "/Contents/MacOS");
    // A framework folder without an executable gets as far as the loading step, hence -4960 below;
    // a missing folder already fails as a bundle, with -108.
    std::filesystem::create_directories(root / "Frameworks/Empty.framework");
    // The library takes the name of the framework without its extension, as there is no property
    // list here to name the executable.
    std::filesystem::copy_file("/lib/x86_64-linux-gnu/libz.so.1", framework + "/Contents/MacOS/Zed");
    // Has to be set before the first load, since it makes the Frameworks folder be looked for
    // under the scratch root.
    setenv("MFP_INSTALL_ROOT", root.path().c_str(), 1);

    const AutoCFBundle bundle(LoadFrameworkBundle(CFSTR("Zed.framework")), true);
    // Finding a function of the copied library shows that its code was loaded, not merely that a
    // bundle object was made.
    EXPECT_NE(CFBundleGetFunctionPointerForName(bundle, CFSTR("zlibVersion")), nullptr);

    const struct {
        const char* name;
        std::int64_t code;
    } failures[] = {{"Missing.framework", -108}, {"Empty.framework", -4960}};
    for (const auto& f : failures) {
        testing::internal::CaptureStderr();
        try {
            LoadFrameworkBundle(str(f.name).get());
            ADD_FAILURE() << f.name;
        } catch (const ErrorCodeException& e) {
            EXPECT_EQ(e.GetErrorCode(), f.code) << f.name;
        }
        EXPECT_NE(testing::internal::GetCapturedStderr().find("throw : FILE="), std::string::npos);
    }
    // The variable belongs to the whole process and would otherwise reach later tests.
    unsetenv("MFP_INSTALL_ROOT");
}

}  // namespace
