// The exceptions the interface library throws inside itself; its function interface turns them
// into status codes, so none ever leaves an exported function.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace MacUtilities {

class StoredWhatException : public std::exception {
public:
    explicit StoredWhatException(const char* text = "") : text_(text) {}
    const char* what() const noexcept override { return text_; }

protected:
    void setWhat(const char* text) { text_ = text; }

private:
    const char* text_;
};

// "Error Code = <decimal>(0x<at least eight hexadecimal digits>)".
class ErrorCodeException : public StoredWhatException {
public:
    explicit ErrorCodeException(std::int64_t code);
    ErrorCodeException(const ErrorCodeException& other);
    ErrorCodeException& operator=(const ErrorCodeException& other);
    virtual std::int64_t GetErrorCode() const { return code_; }

protected:
    // For subclasses with a text of their own.
    ErrorCodeException(std::int64_t code, const char* text);

private:
    std::int64_t code_;
    char buffer_[256];
};

// The C library's errno at the time of the failure.
class POSIXException : public ErrorCodeException {
public:
    POSIXException();
    explicit POSIXException(int error) : ErrorCodeException(error) {}
};

// An operating-system status and the name of the operation that failed, which `what` answers.
class OSException : public ErrorCodeException {
public:
    OSException(const char* operation, std::int64_t code);
    OSException(const OSException& other);
    OSException& operator=(const OSException& other);

private:
    std::string operation_;
};

// Writes "throw : FILE=<source>, LINE=<line>" to the standard error stream.
void WriteThrowDiagnostic(const char* source, int line);

// The diagnostic line, then the exception.
[[noreturn]] void ThrowErrorCode(const char* source, int line, std::int64_t code);
[[noreturn]] void ThrowPOSIXError(const char* source, int line);

}  // namespace MacUtilities

// In a source file that defines kThrowSourceName (its path below the library folder, without
// extension).
#define THROW_ERROR_CODE(code) ::MacUtilities::ThrowErrorCode(kThrowSourceName, __LINE__, (code))
#define THROW_POSIX_ERROR() ::MacUtilities::ThrowPOSIXError(kThrowSourceName, __LINE__)
