// The diagnostic logger: one sink per process, switched on in the field by a settings property
// list beside the installed program or library.
//
// Callers never pass secrets (passwords, keys, encrypted command blocks) in a message or to a
// dump function; the logger itself writes only what it is handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Categories: bit masks; a line is written when its category shares a bit with the enabled ones.
inline constexpr std::uint32_t kLogCategoryLowLevel = 0x1;
inline constexpr std::uint32_t kLogCategoryDevice = 0x100;
inline constexpr std::uint32_t kLogCategoryImport = 0x200;
inline constexpr std::uint32_t kLogCategoryGadFile = 0x400;
inline constexpr std::uint32_t kLogCategoryGbkFile = 0x800;
inline constexpr std::uint32_t kLogCategoryAll = 0xF00;  // DEVICE..GBKFILE only
inline constexpr std::uint32_t kLogCategoryApplication = 0x10000;
inline constexpr std::uint32_t kLogCategoryFull = 0xFFFFFF;

// Levels: a line is written when its level reaches the threshold; 190 and above always pass.
inline constexpr std::int32_t kLogLevelNone = 255;
inline constexpr std::int32_t kLogLevelSevere = 200;
inline constexpr std::int32_t kLogLevelError = 190;  // errors and fatal errors
inline constexpr std::int32_t kLogLevelWarning = 180;
inline constexpr std::int32_t kLogLevelInfo = 160;
inline constexpr std::int32_t kLogLevelConfig = 140;
inline constexpr std::int32_t kLogLevelDebug = 100;
inline constexpr std::int32_t kLogLevelDebugFiner = 90;
inline constexpr std::int32_t kLogLevelDebugFiner2 = 80;
inline constexpr std::int32_t kLogLevelDebugFiner3 = 70;
inline constexpr std::int32_t kLogLevelDebugFiner4 = 60;
inline constexpr std::int32_t kLogLevelDebugFiner5 = 50;
inline constexpr std::int32_t kLogLevelDebugFiner6 = 40;
inline constexpr std::int32_t kLogLevelTrace = 20;
inline constexpr std::int32_t kLogLevelAll = 0;

// Prefix of the bundle identifiers whose settings file the logger reads.
inline constexpr std::string_view kLogBundleIdentifierPrefix = "com.korvalen.nd.loomfield.";

// Loads the settings once per process; every logging call does this itself.
void initLogDataIfNeed();
// Adds one category (a name such as "DEVICE", else a decimal number) to the enabled mask.
void setLogCategory(std::string_view name);
// Sets the threshold from one level name such as "DEBUG", else a decimal number.
void setLogLevel(std::string_view name);

// Writes one line when it passes the filter: to the dated log file and, for the levels 100,
// 160, 180 and 190 and above, to the system log.
void writeLog(std::uint32_t category, std::int32_t level, std::string_view message);

// packed: level in the low 8 bits, category bits shifted left by 8.
bool isLogEnable(std::uint32_t packed);
bool fileExist(std::string_view path);

// Dumps write every byte they are given: never hand them an encrypted command block or a
// buffer holding a password.
// "data length = N" followed by the bytes in upper-case hex, 16 to a row.
std::string GetLogHexData(std::span<const std::uint8_t> data);
// Hex dumps of 1 to 2000 bytes as a debug, trace or error line; longer buffers log their size.
void LogHexData(std::span<const std::uint8_t> data);
void LogHexData_Trace(std::span<const std::uint8_t> data);
void LogHexDataError(std::span<const std::uint8_t> data);
// The buffer as "<0011aabb ccdd...>" in a trace line; only when a log file is active.
void LogTraceData(std::span<const std::uint8_t> data);
// Printable bytes as characters, the rest in hex, as an error line (no size limit).
void LogTraceDataInString(std::span<const std::uint8_t> data);

// Raw-data export of device data and image-processing input.
bool Log_SupportExportRawSipFile();
bool Log_SupportExportRawDeviceFile();
// Today's export folder ("<RawExportFolder>/yyyy_MM_dd"), or none.
std::optional<std::string> Log_GetRawFileExportFolder();
// The export folder joined with the local time "HH_mm_ss_SSS"; callers add suffix and extension.
std::optional<std::string> Log_GenerateRawFilePathBaseOnTime();

enum class LogStringEncoding { UTF8, ISOLatin1, UTF16LE, UTF16BE };
// Text from at most `length` bytes up to the first terminating zero; none when the bytes are
// absent, the length is 0 or they are not valid in the encoding.
std::optional<std::string> toNSString(const void* bytes, std::size_t length,
                                      LogStringEncoding encoding);

// Message bodies shared by every module: "<function:line> text", with "[LMFD_ERR]" or
// "[LMFD_FATAL]" after the bracket for errors.
enum class LogBodyTag { Plain, Error, Fatal };
// The qualified function name of a __PRETTY_FUNCTION__ text ("void A::b(int) const" -> "A::b").
std::string logFunctionName(std::string_view prettyFunction);
std::string formatLogBody(LogBodyTag tag, std::string_view function, int line,
                          std::string_view text);
void writeLogBody(std::uint32_t category, std::int32_t level, LogBodyTag tag,
                  const char* prettyFunction, int line, std::string_view text);
void writeLogBodyF(std::uint32_t category, std::int32_t level, LogBodyTag tag,
                   const char* prettyFunction, int line, const char* format, ...)
    __attribute__((format(printf, 6, 7)));

// debug (LOWLEVEL, 100), trace (LOWLEVEL, 20), error and fatal (DEVICE, 190).
#define MRV_LOG_DEBUG(text)                                                       \
    ::writeLogBody(::kLogCategoryLowLevel, ::kLogLevelDebug, ::LogBodyTag::Plain, \
                   __PRETTY_FUNCTION__, __LINE__, (text))
#define MRV_LOG_TRACE(text)                                                       \
    ::writeLogBody(::kLogCategoryLowLevel, ::kLogLevelTrace, ::LogBodyTag::Plain, \
                   __PRETTY_FUNCTION__, __LINE__, (text))
#define MRV_LOG_ERROR(text)                                                     \
    ::writeLogBody(::kLogCategoryDevice, ::kLogLevelError, ::LogBodyTag::Error, \
                   __PRETTY_FUNCTION__, __LINE__, (text))
#define MRV_LOG_FATAL(text)                                                     \
    ::writeLogBody(::kLogCategoryDevice, ::kLogLevelError, ::LogBodyTag::Fatal, \
                   __PRETTY_FUNCTION__, __LINE__, (text))

// printf-style forms: MRV_LOG_DEBUGF("read %zu bytes", n).
#define MRV_LOG_DEBUGF(format, ...)                                                \
    ::writeLogBodyF(::kLogCategoryLowLevel, ::kLogLevelDebug, ::LogBodyTag::Plain, \
                    __PRETTY_FUNCTION__, __LINE__, format __VA_OPT__(, ) __VA_ARGS__)
#define MRV_LOG_TRACEF(format, ...)                                                \
    ::writeLogBodyF(::kLogCategoryLowLevel, ::kLogLevelTrace, ::LogBodyTag::Plain, \
                    __PRETTY_FUNCTION__, __LINE__, format __VA_OPT__(, ) __VA_ARGS__)
#define MRV_LOG_ERRORF(format, ...)                                              \
    ::writeLogBodyF(::kLogCategoryDevice, ::kLogLevelError, ::LogBodyTag::Error, \
                    __PRETTY_FUNCTION__, __LINE__, format __VA_OPT__(, ) __VA_ARGS__)
#define MRV_LOG_FATALF(format, ...)                                              \
    ::writeLogBodyF(::kLogCategoryDevice, ::kLogLevelError, ::LogBodyTag::Fatal, \
                    __PRETTY_FUNCTION__, __LINE__, format __VA_OPT__(, ) __VA_ARGS__)
