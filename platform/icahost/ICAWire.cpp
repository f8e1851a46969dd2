/*
 * Moves property lists over a stream as length-prefixed frames. Writing serializes the message,
 * puts the length in front and sends until everything is out; reading takes the header, checks the
 * length, then takes and parses the body. A failed read may leave the stream in the middle of a
 * frame, so callers should drop the connection instead of reading on.
 */
#include "platform/icahost/ICAWire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace platform::icahost {
namespace {

bool readExactly(int fd, std::uint8_t* out, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, out, size);
        if (got < 0 && errno == EINTR) continue;
        // Zero means end of stream, which is a failure here even when part of the message has
        // arrived.
        if (got <= 0) return false;
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // `MSG_NOSIGNAL` makes a closed peer show up as an error return instead of a SIGPIPE that
        // would kill the process. It also means the descriptor must be a socket.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace

bool writeWireMessage(int fd, const PlistValue& message) {
    const auto body = message.serialize(PlistFormat::Binary);
    if (body.empty() || body.size() > kMaxWireMessage) return false;
    std::vector<std::uint8_t> frame(4 + body.size());
    const auto size = static_cast<std::uint32_t>(body.size());
    // Highest byte first: a body of 300 bytes gets the header 00 00 01 2C.
    frame[0] = static_cast<std::uint8_t>(size >> 24);
    frame[1] = static_cast<std::uint8_t>(size >> 16);
    frame[2] = static_cast<std::uint8_t>(size >> 8);
    frame[3] = static_cast<std::uint8_t>(size);
    std::copy(body.begin(), body.end(), frame.begin() + 4);
    return writeAll(fd, frame.data(), frame.size());
}

std::optional<PlistValue> readWireMessage(int fd) {
    std::uint8_t header[4];
    if (!readExactly(fd, header, sizeof(header))) return std::nullopt;
    const std::uint32_t size = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                               (std::uint32_t{header[2]} << 8) | std::uint32_t{header[3]};
    // Checked before the allocation, so a header alone can't claim more than the cap.
    if (size == 0 || size > kMaxWireMessage) return std::nullopt;
    std::vector<std::uint8_t> body(size);
    if (!readExactly(fd, body.data(), body.size())) return std::nullopt;
    auto message = PlistValue::parse(body);
    if (!message || !message->asDictionary()) return std::nullopt;
    return message;
}

std::optional<std::int64_t> wireInteger(const PlistValue& message, std::string_view key) {
    const auto* value = message.find(key);
    return value ? value->asInteger() : std::nullopt;
}

const std::string* wireString(const PlistValue& message, std::string_view key) {
    const auto* value = message.find(key);
    return value ? value->asString() : nullptr;
}

}  // namespace platform::icahost
