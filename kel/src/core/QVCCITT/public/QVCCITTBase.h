#pragma once

#include <cstddef>
#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVCCITTAllocator.h"

class QVCCITTOption;

// Base of every working component: its status record, allocator and error listener.
//
// Codes: 1 no error; -1 allocation; -2 bad argument; -3 out of sequence; -4 the byte source
// ended or the sink refused a byte; -9 unsupported mode; -10 unexpected EOL; -12 bad code;
// 10, 11 (RTC or EOFB seen), 12 the recoverable forms. -9..0 are unrecoverable.
class QVCCITTBase : public QVCCITTBasicTypes {
public:
    class Status {
    public:
        Status() = default;
        Status(const Status& other);
        Status& operator=(const Status& other);
        virtual ~Status();

        // Keeps a zero-terminated copy of length bytes; a null text leaves no message.
        void message(const char* text, std::size_t length);
        const char* message() const { return message_; }
        // Negates a code outside -9..0.
        void to_warning();

        std::int32_t code = 1;
        std::int32_t position = 0;
        QVCCITTAllocator* allocator = nullptr;

    private:
        char* message_ = nullptr;
    };

    class ErrorListener {
    public:
        virtual ~ErrorListener() = default;
        // False stops recovery.
        virtual bool notify(const Status& status) = 0;
    };

    explicit QVCCITTBase(QVCCITTAllocator* allocator = nullptr, ErrorListener* listener = nullptr)
        : allocator(allocator), listener(listener) {}
    QVCCITTBase(const QVCCITTBase& other) = default;
    QVCCITTBase& operator=(const QVCCITTBase& other) = default;
    virtual ~QVCCITTBase() = default;
    virtual bool stream_error_is_fatal() const { return true; }

    // Composes the message of the current code; true when the code is (or became) recoverable
    // and no listener objected. where names the caller and is not part of the message.
    bool raise_error(const char* where, unsigned int line);

    Status status;
    QVCCITTAllocator* allocator;
    ErrorListener* listener;

protected:
    // The last step of a coder's construction: an option with unsupported_mode gives -9, a
    // failed allocation -1, each reported with line 0. True when the coder can work.
    bool construction_ok(const QVCCITTOption* option, bool allocated);
    // The code and position of an inner component, without its message (inner components
    // never compose one), so that a line costs no allocation.
    void take_status(const QVCCITTBase& inner) {
        status.code = inner.status.code;
        status.position = inner.status.position;
    }
};

// Gives an inner component a fresh status.
inline void qvccitt_fresh_status(QVCCITTBase& inner) {
    inner.status.code = 1;
    inner.status.position = 0;
}

// Decoders refuse wider lines (construction code -2): their run buffers are sized for a line
// of single-pixel runs, and 2^20 pixels (22 m at 1,200 dpi) is beyond any page.
inline constexpr std::uint32_t qvccitt_max_decoded_width = std::uint32_t{1} << 20;

// 8 x (ceil(width / 2) + 1): every run of a line and the end pair.
inline std::uint64_t qvccitt_run_buffer_bytes(std::uint32_t width) {
    return (std::uint64_t{width} * 4 + 12) & ~std::uint64_t{7};
}
// A reference line keeps the runs as they were coded, empty ones too: twice a line's room.
inline std::uint64_t qvccitt_reference_buffer_bytes(std::uint32_t width) {
    return 2 * qvccitt_run_buffer_bytes(width);
}
// A run buffer of that many bytes; null when it cannot be had.
std::uint32_t* qvccitt_allocate_run_buffer(QVCCITTAllocator* allocator, std::uint64_t bytes);

inline bool qvccitt_unrecoverable(std::int32_t code) { return code >= -9 && code <= 0; }
