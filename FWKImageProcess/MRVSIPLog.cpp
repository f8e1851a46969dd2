/*
 * Passes lines with an empty function field to the logger, formats their text, and offers a dump
 * path only while raw export is on.
 */
#include "FWKImageProcess/MRVSIPLog.h"

#include <cstdarg>
#include <cstdio>

#include "Logger/Logger.h"

namespace mrv_sip_log {

void errorLine(int line, const std::string& text) {
    writeLog(kLogCategoryDevice, kLogLevelError, formatLogBody(LogBodyTag::Error, "", line, text));
}

void debugLine(int line, const std::string& text) {
    writeLog(kLogCategoryLowLevel, kLogLevelDebug,
             formatLogBody(LogBodyTag::Plain, "", line, text));
}

std::string format(const char* pattern, ...) {
    char text[256];
    va_list args;
    va_start(args, pattern);
    // Longer text is cut and still zero-terminated, so 300 characters come back as the first 255.
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

std::optional<std::string> dumpFilePathBase() {
    if (!Log_SupportExportRawSipFile()) return std::nullopt;
    return Log_GenerateRawFilePathBaseOnTime();
}

}  // namespace mrv_sip_log
