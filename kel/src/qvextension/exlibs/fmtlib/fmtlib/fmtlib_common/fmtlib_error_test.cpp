/*
 * Checks the text and length of a composed diagnostic line, and calls several of the functions
 * that drop their line, with long messages and a null tag.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string compose(const char* tag, const char* format, ...) FMTLIB_PRINTF(2, 3);
std::string compose(const char* tag, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    const std::size_t n = FmtLib_ComposeLine(line, sizeof line, tag, format, args);
    va_end(args);
    EXPECT_EQ(n, std::string(line).size());
    return line;
}

TEST(FmtLibDiagnostics, TagThenMessageCutTo179Characters) {
    EXPECT_EQ(compose("[FMTLIB] ", "%s(%d)\n", "FmtLibPdfDiskRead", -103),
              "[FMTLIB] FmtLibPdfDiskRead(-103)\n");
    const std::string long_message(400, 'm');
    // The limit of 179 applies to the message alone: the 12-character tag comes on top, 191 in
    // all, which still fits the 256-byte buffer in compose.
    EXPECT_EQ(compose("[$ FMTCO $] ", "%s", long_message.c_str()),
              "[$ FMTCO $] " + std::string(179, 'm'));
    EXPECT_EQ(compose(nullptr, nullptr), "");
    // The composers themselves have no effect outside the call.
    Fmt_Syslog(9, "%s", long_message.c_str());
    Fmtco_Error(1, "%d", 5);
    FmtLib_Report(8, "PDF", nullptr, 1, "path", "%s", long_message.c_str());
}

}  // namespace
