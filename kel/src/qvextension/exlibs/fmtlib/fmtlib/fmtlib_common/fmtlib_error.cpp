/*
 * Formats printf-style error and log messages into fixed-size lines, optionally behind a bracketed
 * tag. The variadic reporters turn a numeric tag into its text and pass their arguments down one
 * shared path, which ends in FmtLib_ComposeLine writing to a stack buffer that is then discarded.
 * Code that wants the text calls FmtLib_ComposeLine with a buffer of its own. Nothing is kept
 * between calls.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kLineSize = 256;
constexpr std::size_t kMessageSize = 180;  // the message with its NUL

// Tags count from 1, so tag 1 reads entry 0. A number outside 1 to 8 gives null, and the line then
// has no prefix.
const char* syslog_tag(int tag) {
    static const char* const kTags[] = {"[FMTCO] ",     "[FMTCO_I] ",   "[FMTCO_S00] ",
                                        "[FMTCO_S01] ", "[FMTCO_S02] ", "[FMTCO_B] ",
                                        "[FMTLIB] ",    "[RUVLIB] "};
    return tag >= 1 && tag <= 8 ? kTags[tag - 1] : nullptr;
}

const char* fmtco_tag(int tag) {
    static const char* const kTags[] = {"[$ FMTCO $] ",     "[$ FMTCO_I $] ",   "[$ FMTCO_S00 $] ",
                                        "[$ FMTCO_S01 $] ", "[$ FMTCO_S02 $] ", "[$ FMTCO_B $] "};
    return tag >= 1 && tag <= 6 ? kTags[tag - 1] : nullptr;
}

// Composes and drops: nothing in the system reads these lines.
void compose_and_drop(const char* tag, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));
void compose_and_drop(const char* tag, const char* format, va_list args) {
    char line[kLineSize];
    FmtLib_ComposeLine(line, sizeof line, tag, format, args);
}

}  // namespace

extern "C" {

size_t FmtLib_ComposeLine(char* out, size_t size, const char* tag, const char* format,
                          va_list args) {
    if (out == nullptr || size == 0) return 0;
    out[0] = '\0';
    if (format == nullptr) return 0;
    std::size_t used = 0;
    if (tag != nullptr) {
        // used stays at most size - 1, which leaves room for the NUL and keeps size - 1 - used
        // from wrapping.
        used = std::min(std::strlen(tag), size - 1);
        std::memcpy(out, tag, used);
        out[used] = '\0';
    }
    char message[kMessageSize];
    const int n = std::vsnprintf(message, sizeof message, format, args);
    if (n < 0) return used;
    // vsnprintf returns the length it wanted, not what it stored: a 300-character text gives n =
    // 300 while message holds 179, so at most 179 are copied.
    const std::size_t len =
        std::min({static_cast<std::size_t>(n), sizeof message - 1, size - 1 - used});
    std::memcpy(out + used, message, len);
    out[used + len] = '\0';
    return used + len;
}

// A macro because va_start must run in the variadic function itself and name its last fixed
// parameter.
#define FMTLIB_DROP(tag, format)                 \
    do {                                         \
        va_list args;                            \
        va_start(args, format);                  \
        compose_and_drop((tag), (format), args); \
        va_end(args);                            \
    } while (0)

void Fmt_Print(const char* format, ...) { FMTLIB_DROP(nullptr, format); }
void Fmt_Fmtlib_Error(const char* format, ...) { FMTLIB_DROP(nullptr, format); }
void Ruv_Fmtlib_Error(const char* format, ...) { FMTLIB_DROP(nullptr, format); }
void Fmt_Syslog(int tag, const char* format, ...) { FMTLIB_DROP(syslog_tag(tag), format); }
void Fmt_PrintSyslog(int tag, const char* format, ...) { FMTLIB_DROP(syslog_tag(tag), format); }
void Fmtco_Error(int tag, const char* format, ...) { FMTLIB_DROP(fmtco_tag(tag), format); }

void FmtLib_Report(int kind, const char* module, const char* plain_tag, int line, const char* file,
                   const char* format, ...) {
    if (kind == FMTLIB_KIND_FMTLIB) {
        Fmt_Fmtlib_Error("[$ FMTL_%s $] Line=%d, FILE=%s\n", module, line, file);
    } else if (kind == FMTLIB_KIND_RUVLIB) {
        Ruv_Fmtlib_Error("[$ RUV_%s $] Line=%d, FILE=%s\n", module, line, file);
    } else if (plain_tag != nullptr) {
        // Passing the tag through %s keeps percent signs in it from being read as conversions.
        Fmt_Print("%s", plain_tag);
    } else {
        return;
    }
    FMTLIB_DROP(nullptr, format);
}

}  // extern "C"
