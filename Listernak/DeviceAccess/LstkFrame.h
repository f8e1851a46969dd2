// The exception frame of the exported functions: every failure inside comes back as a status
// code, never as an exception.
#pragma once

#include <cstdint>
#include <ios>
#include <new>

#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "Listernak/DeviceAccess/LogUtils.h"
#include "Listernak/Listernak.h"

namespace Lstk {

// Log codes the frame and the start-up use.
enum FrameLogCode : int {
    kLogCaught = 0xF0014,          // ALL, TRACE
    kLogMapError = 0xF0064,        // ALL, DEBUG
    kLogFailure = 0xF00A0,         // ALL, INFO
    kLogSevere = 0xF00C8,          // ALL, SEVERE
    kLogGADFileFailure = 0x400A0,  // GADFILE, INFO
};

// Log when some logger takes the code.
#define LSTK_LOG(code, ...)                                                        \
    do {                                                                           \
        if (::LogUtils::IsLoggingEnable(code)) ::LogUtils::Log(code, __VA_ARGS__); \
    } while (false)

// The status of a device result code carried by an ErrorCodeException.
std::uint32_t MapError(const MacUtilities::ErrorCodeException& exception);

// The four handlers, in order; each logs what it caught.
std::uint32_t StatusOfCurrentException() noexcept;

// Runs a body that answers a status; an exception becomes its status.
template <class Body>
std::uint32_t RunInFrame(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return StatusOfCurrentException();
    }
}

// Runs a body that answers an object (a string, a handle); an exception logs
// "<function>: err <status>." and gives NULL.
template <class Result, class Body>
Result RunInObjectFrame(const char* function, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        const std::uint32_t status = StatusOfCurrentException();
        LSTK_LOG(kLogGADFileFailure, "%s: err %08x.\n", function, status);
        return nullptr;
    }
}

}  // namespace Lstk
