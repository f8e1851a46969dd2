/*
 * Builds, copies and throws the library's error exceptions. The base class keeps only a pointer to
 * its text, so each class that stores its own text has to point what() at its own storage again
 * after a copy or an assignment. The throw helpers first write a line to standard error, then
 * throw.
 */
#include "Listernak/Common/MacUtilities/Exceptions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace MacUtilities {

ErrorCodeException::ErrorCodeException(std::int64_t code) : code_(code) {
    // Negative codes are widened to long before printing in hexadecimal, so with a 64-bit long
    // they show sixteen digits, while 1005 is padded to 000003ed.
    std::snprintf(buffer_, sizeof buffer_, "Error Code = %ld(0x%08lx)", static_cast<long>(code),
                  static_cast<unsigned long>(code));
    setWhat(buffer_);
}

ErrorCodeException::ErrorCodeException(std::int64_t code, const char* text)
    : StoredWhatException(text), code_(code), buffer_{} {}

// The stored text may point into the buffer, so a copy points into its own.
ErrorCodeException::ErrorCodeException(const ErrorCodeException& other)
    : StoredWhatException(other), code_(other.code_) {
    std::memcpy(buffer_, other.buffer_, sizeof buffer_);
    if (other.what() == other.buffer_) setWhat(buffer_);
}

ErrorCodeException& ErrorCodeException::operator=(const ErrorCodeException& other) {
    if (this == &other) return *this;
    StoredWhatException::operator=(other);
    code_ = other.code_;
    std::memcpy(buffer_, other.buffer_, sizeof buffer_);
    if (other.what() == other.buffer_) setWhat(buffer_);
    return *this;
}

POSIXException::POSIXException() : ErrorCodeException(errno) {}

// The base is built before operation_ exists, so it gets an empty text first and the real one in
// the body.
OSException::OSException(const char* operation, std::int64_t code)
    : ErrorCodeException(code, ""), operation_(operation == nullptr ? "" : operation) {
    setWhat(operation_.c_str());
}

OSException::OSException(const OSException& other)
    : ErrorCodeException(other), operation_(other.operation_) {
    setWhat(operation_.c_str());
}

OSException& OSException::operator=(const OSException& other) {
    if (this == &other) return *this;
    ErrorCodeException::operator=(other);
    operation_ = other.operation_;
    setWhat(operation_.c_str());
    return *this;
}

void WriteThrowDiagnostic(const char* source, int line) {
    std::fprintf(stderr, "throw : FILE=%s, LINE=%d\n", source, line);
}

void ThrowErrorCode(const char* source, int line, std::int64_t code) {
    WriteThrowDiagnostic(source, line);
    throw ErrorCodeException(code);
}

void ThrowPOSIXError(const char* source, int line) {
    // Saved first, because writing the diagnostic may itself change errno.
    const int error = errno;
    WriteThrowDiagnostic(source, line);
    throw POSIXException(error);
}

}  // namespace MacUtilities
