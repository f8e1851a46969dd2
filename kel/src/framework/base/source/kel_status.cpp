/*
 * Holds one status record, made of a code, a message and the source place that reported it, and
 * prints it as text. Constructors and assignment copy their strings into fixed arrays inside the
 * object, so the record does not depend on how long the caller's strings live. The create() forms
 * build the same record in memory from the manager, and dump() writes it with a readable name for
 * the code.
 */
#include "kel/src/framework/base/public/kel_status.h"

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string_view>

namespace kel {

namespace {

// Cuts the text to capacity - 1 characters so that the terminator fits: with a capacity of 256,
// 300 characters become 255. Null gives an empty string, since n stays 0.
void copy_text(char (&to)[KEL_Status::text_capacity], const char* from) {
    std::size_t n = 0;
    if (from != nullptr) {
        n = strnlen(from, KEL_Status::text_capacity - 1);
        std::memcpy(to, from, n);
    }
    to[n] = '\0';
}

// Returns a pointer into path, not a copy. "a/b/c/kel_x.cpp" gives "kel_x.cpp", "trailing/" gives
// an empty string, and null stays null for copy_text to handle.
const char* base_name(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? path : slash + 1;
}

struct CodeName {
    unsigned int code;
    const char* text;
};

// The texts carry their own leading spaces because dump() writes them straight after the number.
constexpr CodeName kCodeNames[] = {
    {KEL_SUCCESS, "  (KEL_SUCCESS)"},
    {KEL_WARNING, "  (KEL_WARNING)"},
    {KEL_WARNING_NOT_ENOUGH_MEMORY, "  (KEL_WARNING_NOT_ENOUGH_MEMORY)"},
    {KEL_WARNING_IO_ERROR, "  (KEL_WARNING_IO_ERROR)"},
    {KEL_WARNING_VERSION_MISMATCH, "  (KEL_WARNING_VERSION_MISMATCH)"},
    {KEL_WARNING_INVALID_OPERATION, "  (KEL_WARNING_INVALID_OPERATION)"},
    {KEL_WARNING_INVALID_FORMAT, "  (KEL_WARNING_INVALID_FORMAT)"},
    {KEL_WARNING_INVALID_ATTRIBUTE, "  (KEL_WARNING_INVALID_ATTRIBUTE)"},
    {KEL_WARNING_INVALID_DATA, "  (KEL_WARNING_INVALID_DATA)"},
    {KEL_WARNING_INVALID_PARAM, "  (KEL_WARNING_INVALID_PARAM)"},
    {KEL_WARNING_NOT_SUPPORTED, "  (KEL_WARNING_NOT_SUPPORTED)"},
    {KEL_WARNING_PLUGIN_ERROR, "  (KEL_WARNING_PLUGIN_ERROR)"},
    {KEL_ERROR, "  (KEL_ERROR)"},
    {KEL_ERROR_NOT_ENOUGH_MEMORY, "  (KEL_ERROR_NOT_ENOUGH_MEMORY)"},
    {KEL_ERROR_IO_ERROR, "  (KEL_ERROR_IO_ERROR)"},
    {KEL_ERROR_VERSION_MISMATCH, "  (KEL_ERROR_VERSION_MISMATCH)"},
    {KEL_ERROR_INVALID_OPERATION, "  (KEL_ERROR_INVALID_OPERATION)"},
    {KEL_ERROR_INVALID_FORMAT, "  (KEL_ERROR_INVALID_FORMAT)"},
    {KEL_ERROR_INVALID_ATTRIBUTE, "  (KEL_ERROR_INVALID_ATTRIBUTE)"},
    {KEL_ERROR_INVALID_DATA, "  (KEL_ERROR_INVALID_DATA)"},
    {KEL_ERROR_INVALID_PARAM, "  (KEL_ERROR_INVALID_PARAM)"},
    {KEL_ERROR_NOT_SUPPORTED, "  (KEL_ERROR_NOT_SUPPORTED)"},
    {KEL_ERROR_PLUGIN_ERROR, "  (KEL_ERROR_PLUGIN_ERROR)"},
};

// Values outside the table (several categories at once, for instance) get this text.
constexpr const char* kUnknownCodeName = "  (unknown)";

// The match is exact, so dump() passes code(), from which the extension has been dropped.
const char* code_name(unsigned int code) {
    for (const CodeName& entry : kCodeNames) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return kUnknownCodeName;
}

// Lower-case hexadecimal with "0x", and plain "0" for zero.
void write_hex(std::ostream& out, unsigned int value) {
    // The longest result, "0xffffffff", needs 11 bytes with its terminator. Formatting here leaves
    // the stream's own number base unchanged for the line number that follows.
    char text[16];
    std::snprintf(text, sizeof text, "%#x", value);
    out << text;
}

}  // namespace

KEL_Status::KEL_Status(KEL_Manager& manager) : KEL_Utility(manager) {}

KEL_Status::KEL_Status(KEL_Manager& manager, unsigned int value, const char* message)
    : KEL_Utility(manager), value_(value) {
    copy_text(message_, message);
}

KEL_Status::KEL_Status(KEL_Manager& manager, unsigned int value, const char* message,
                       const char* file, unsigned int line)
    : KEL_Utility(manager), value_(value), file_line_(line) {
    copy_text(message_, message);
    // The directory goes before the cut, so a long path cannot use up the space meant for the file
    // name.
    copy_text(file_name_, base_name(file));
}

// Returns null when there is no memory; a caller that gets a record frees it with destroy().
KEL_Status* KEL_Status::create(KEL_Manager& manager) { return kel_construct<KEL_Status>(manager); }

KEL_Status* KEL_Status::create(KEL_Manager& manager, unsigned int value, const char* message) {
    return kel_construct<KEL_Status>(manager, value, message);
}

KEL_Status* KEL_Status::create(KEL_Manager& manager, unsigned int value, const char* message,
                               const char* file, unsigned int line) {
    return kel_construct<KEL_Status>(manager, value, message, file, line);
}

KEL_Status& KEL_Status::operator=(const KEL_Status& other) {
    // copy_text uses memcpy, whose source and destination must not overlap, so self-assignment has
    // to be skipped. The manager is not copied.
    if (this != &other) {
        value_ = other.value_;
        copy_text(message_, other.message_);
        copy_text(file_name_, other.file_name_);
        file_line_ = other.file_line_;
    }
    return *this;
}

bool KEL_Status::dump(std::ostream& out) const {
    const std::string_view rule =
        "----------------------------------------------------------------";
    out << '\n' << rule << '\n';
    out << "  code      = ";
    write_hex(out, code());
    out << code_name(code()) << '\n';
    out << "  ext_code  = ";
    write_hex(out, ext_code());
    out << '\n';
    out << "  message   = " << message_ << '\n';
    out << "  file_name = " << file_name_ << '\n';
    out << "  file_line = " << file_line_ << '\n';
    out << rule << '\n';
    // False also when the stream was already bad before the first write.
    return out.good();
}

}  // namespace kel
