/*
 * Keeps a codec's error state and turns error codes into messages and a decision to go on or stop.
 * Code that meets a problem sets status.code and then calls raise_error(), which composes the
 * text, may change the code and asks the listener. Code 1 means no error, other positive codes let
 * work continue, and negative ones end it.
 */
#include "kel/src/core/QVCCITT/public/QVCCITTBase.h"

#include <cstring>

#include "kel/src/core/QVCCITT/public/QVCCITTOption.h"

QVCCITTBase::Status::Status(const Status& other)
    : code(other.code), position(other.position), allocator(other.allocator) {
    const char* text = other.message_;
    if (text != nullptr) {
        message(text, std::strlen(text));
    }
}

// The allocator is not assigned: the old message has to go back to the allocator it came from, and
// the new copy is made with that same one.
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

// The old message is freed before text is read, so text must not point into it. If the allocation
// fails the status simply has no message.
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

// Appends text without its terminating zero.
char* put_text(char* out, const char* text) {
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return out + length;
}

// Appends value in decimal, as %d prints it.
char* put_decimal(char* out, std::int64_t value) {
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) {
        *out++ = '-';
        // Negating as unsigned also works for the lowest int64 value, whose magnitude does not fit
        // the signed type.
        magnitude = 0 - magnitude;
    }
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (n > 0) {
        *out++ = digits[--n];
    }
    return out;
}

}  // namespace

bool QVCCITTBase::raise_error(const char* /*where*/, unsigned int line) {
    if (status.code == 1) {
        return true;
    }
    // Taken before the code changes below, so a -4 that becomes 12 still reads as an unexpected
    // end of data.
    const char* head = message_head(status.code);
    if (status.code == -4 && !stream_error_is_fatal()) {
        status.code = 12;
    }
    // "<head>around <position + 1>th pixel in <line>th line.", composed without a formatting
    // call: a damaged page reports a recoverable error on every row. The longest head and two
    // numbers fit the text many times over.
    char text[256];
    char* end = put_text(text, head);
    end = put_text(end, "around ");
    end = put_decimal(end, std::int64_t{status.position} + 1);
    end = put_text(end, "th pixel in ");
    end = put_decimal(end, static_cast<int>(line));
    end = put_text(end, "th line.");
    // Codes below -9 turn positive here, -12 into 12, and so count as recoverable in the result;
    // -1 to -9 stay negative.
    if (status.code < -9) {
        status.code = -status.code;
    }
    status.message(text, static_cast<std::size_t>(end - text));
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
    // Where size_t has 32 bits, the cast below would cut a larger request down to a small buffer.
    if (bytes > static_cast<std::size_t>(-1)) {
        return nullptr;
    }
    return static_cast<std::uint32_t*>(QVCCITTAlloc(allocator, static_cast<std::size_t>(bytes)));
}
