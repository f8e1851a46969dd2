#pragma once

#include <iosfwd>

#include "kel/src/framework/base/public/kel_utility.h"

namespace kel {

// Status value: bit 31 error, bit 30 warning, bits 16-29 one bit per category, bits 0-15 a
// finer code within the category.
inline constexpr unsigned int KEL_SUCCESS = 0x00000000;
inline constexpr unsigned int KEL_WARNING = 0x40000000;
inline constexpr unsigned int KEL_ERROR = 0x80000000;

inline constexpr unsigned int KEL_WARNING_NOT_ENOUGH_MEMORY = 0x40010000;
inline constexpr unsigned int KEL_WARNING_IO_ERROR = 0x40020000;
inline constexpr unsigned int KEL_WARNING_VERSION_MISMATCH = 0x40040000;
inline constexpr unsigned int KEL_WARNING_INVALID_OPERATION = 0x40080000;
inline constexpr unsigned int KEL_WARNING_INVALID_FORMAT = 0x40100000;
inline constexpr unsigned int KEL_WARNING_INVALID_ATTRIBUTE = 0x40200000;
inline constexpr unsigned int KEL_WARNING_INVALID_DATA = 0x40400000;
inline constexpr unsigned int KEL_WARNING_INVALID_PARAM = 0x40800000;
inline constexpr unsigned int KEL_WARNING_NOT_SUPPORTED = 0x41000000;
inline constexpr unsigned int KEL_WARNING_PLUGIN_ERROR = 0x42000000;

inline constexpr unsigned int KEL_ERROR_NOT_ENOUGH_MEMORY = 0x80010000;
inline constexpr unsigned int KEL_ERROR_IO_ERROR = 0x80020000;
inline constexpr unsigned int KEL_ERROR_VERSION_MISMATCH = 0x80040000;
inline constexpr unsigned int KEL_ERROR_INVALID_OPERATION = 0x80080000;
inline constexpr unsigned int KEL_ERROR_INVALID_FORMAT = 0x80100000;
inline constexpr unsigned int KEL_ERROR_INVALID_ATTRIBUTE = 0x80200000;
inline constexpr unsigned int KEL_ERROR_INVALID_DATA = 0x80400000;
inline constexpr unsigned int KEL_ERROR_INVALID_PARAM = 0x80800000;
inline constexpr unsigned int KEL_ERROR_NOT_SUPPORTED = 0x81000000;
inline constexpr unsigned int KEL_ERROR_PLUGIN_ERROR = 0x82000000;

inline constexpr unsigned int KEL_WARNING_INVALID_RESOLUTION = KEL_WARNING_INVALID_ATTRIBUTE | 0x10;
inline constexpr unsigned int KEL_ERROR_PLUGIN_NOT_FOUND = KEL_ERROR_PLUGIN_ERROR | 0x20;
inline constexpr unsigned int KEL_ERROR_PLUGIN_LOAD_FAILED = KEL_ERROR_PLUGIN_ERROR | 0x22;
inline constexpr unsigned int KEL_ERROR_PLUGIN_UNLOAD_FAILED = KEL_ERROR_PLUGIN_ERROR | 0x24;
inline constexpr unsigned int KEL_ERROR_THREAD_CREATE_FAILED = KEL_ERROR_INVALID_OPERATION | 0x20;
inline constexpr unsigned int KEL_ERROR_THREAD_INTERRUPTED = KEL_ERROR_INVALID_OPERATION | 0x22;
inline constexpr unsigned int KEL_ERROR_INTERRUPTED = KEL_ERROR_INVALID_OPERATION | 0x24;

// One recorded failure: the value, the reporting function, the base name of its source file
// and the line. Both texts are always NUL-terminated and hold at most 255 characters.
class KEL_Status : public KEL_Utility {
public:
    static constexpr unsigned int text_capacity = 256;

    explicit KEL_Status(KEL_Manager& manager);
    KEL_Status(KEL_Manager& manager, unsigned int value, const char* message);
    // Keeps only the part of file after its last '/'.
    KEL_Status(KEL_Manager& manager, unsigned int value, const char* message, const char* file,
               unsigned int line);
    KEL_Status(const KEL_Status& other) = default;

    static KEL_Status* create(KEL_Manager& manager);
    static KEL_Status* create(KEL_Manager& manager, unsigned int value, const char* message);
    static KEL_Status* create(KEL_Manager& manager, unsigned int value, const char* message,
                              const char* file, unsigned int line);

    KEL_Status& operator=(const KEL_Status& other);

    // The value without its extension bits.
    unsigned int code() const { return value_ & 0xFFFF0000u; }
    // The whole value.
    unsigned int ext_code() const { return value_; }
    const char* message() const { return message_; }
    const char* file_name() const { return file_name_; }
    unsigned int file_line() const { return file_line_; }

    // Writes the record as a framed text block; true when the stream is still good.
    bool dump(std::ostream& out) const;

private:
    unsigned int value_ = KEL_SUCCESS;
    char message_[text_capacity] = {};
    char file_name_[text_capacity] = {};
    unsigned int file_line_ = 0;
};

}  // namespace kel
