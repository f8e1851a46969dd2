#include "kel/src/core/QVCCITT/public/QVCCITTBase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kel/src/core/QVCCITT/public/QVCCITTOption.h"

QVCCITTBase::Status::Status(const Status& other)
    : code(other.code), position(other.position), allocator(other.allocator) {
    const char* text = other.message_;
    if (text != nullptr) {
        message(text, std::strlen(text));
    }
}

QVCCITTBase::Status& QVCCITTBase::Status::operator=(const Status& other) {
    if (this != &other) {
        code = other.code;
        position = other.position;
        const char* text = other.message_;
        if (text != nullptr) {
            message(text, std::strlen(text));
        } else {
            message(nullptr, 0);
        }
    }
    return *this;
}

QVCCITTBase::Status::~Status() { QVCCITTFree(allocator, message_); }

void QVCCITTBase::Status::message(const char* text, std::size_t length) {
    QVCCITTFree(allocator, message_);
    message_ = nullptr;
    if (text == nullptr) {
        return;
    }
    auto* copy = static_cast<char*>(QVCCITTAlloc(allocator, length + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
        message_ = copy;
    }
}

void QVCCITTBase::Status::to_warning() {
    if (!qvccitt_unrecoverable(code)) {
        code = -code;
    }
}

namespace {

const char* message_head(std::int32_t code) {
    switch (code) {
        case -4:
        case 10:
            return "unexpected EOL or unexpected End of Data(Data Stream Error) ";
        case 11:
            return "unexpected RTC or EOB ";
        case 12:
            return "bad code recoverable by EOL ";
        default:
            return qvccitt_unrecoverable(code) ? "unrecoverable error." : "bad code ";
    }
}

}  // namespace

bool QVCCITTBase::raise_error(const char* /*where*/, unsigned int line) {
    if (status.code == 1) {
        return true;
    }
    const char* head = message_head(status.code);
    if (status.code == -4 && !stream_error_is_fatal()) {
        status.code = 12;
    }
    char text[256];
    const int length = std::snprintf(text, sizeof text, "%saround %dth pixel in %dth line.", head,
                                     status.position + 1, static_cast<int>(line));
    if (status.code < -9) {
        status.code = -status.code;
    }
    const std::size_t kept = length < 0 ? 0 : std::min<std::size_t>(length, sizeof text - 1);
    status.message(text, kept);
    if (listener != nullptr && !listener->notify(status)) {
        return false;
    }
    return status.code > 0;
}

bool QVCCITTBase::construction_ok(const QVCCITTOption* option, bool allocated) {
    if (option != nullptr && option->unsupported_mode != 0) {
        status.code = -9;
    } else if (!allocated) {
        status.code = -1;
    } else {
        return true;
    }
    raise_error("construction - ", 0);
    return false;
}

std::uint32_t* qvccitt_allocate_run_buffer(QVCCITTAllocator* allocator, std::uint64_t bytes) {
    if (bytes > static_cast<std::size_t>(-1)) {
        return nullptr;
    }
    return static_cast<std::uint32_t*>(QVCCITTAlloc(allocator, static_cast<std::size_t>(bytes)));
}
