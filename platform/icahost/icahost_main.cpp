// icahost MODULE COMMAND...: starts a scanner module the way the image-capture service does
// and drives its device over a socket pair, one command after another:
//   open-usb LOCATION | open-net SERVICE HOST:PORT PRODUCT | props FILE | get-params FILE |
//   set-params FILE | open-session | close-session | message TYPE SIZE | close | end
// Every reply is printed as "<command>: <status>", every notification as "notification: <type>";
// notifications that wait are answered with 0. The exit status is the module's.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/icahost/ICAWire.h"
#include "platform/spawn/ChildProcess.h"

using platform::PlistValue;
using platform::icahost::readWireMessage;
using platform::icahost::wireInteger;
using platform::icahost::wireString;
using platform::icahost::writeWireMessage;

namespace {

// The descriptor number the module finds its socket on. It is used both for the spawn and for the
// "fd:3" argument, and the two must agree.
constexpr int kModuleFd = 3;

// Without an id the "object" field is left out, so a device command given before any open is still
// sent and the module answers it with -50.
PlistValue request(const char* op, std::optional<std::int64_t> object = std::nullopt) {
    PlistValue r = PlistValue::dictionary({{"op", PlistValue::string(op)}});
    if (object) r.set("object", PlistValue::integer(*object));
    return r;
}

PlistValue bonjourParams(const std::string& service, const std::string& address,
                         const std::string& product) {
    return PlistValue::dictionary(
        {{"ICABonjourServiceNameKey", PlistValue::string(service)},
         {"ipAddress", PlistValue::string(address)},
         {"ICABonjourTXTRecordKey",
          PlistValue::dictionary(
              {{"product", PlistValue::data(PlistValue::Data(product.begin(), product.end()))}})}});
}

// Falls back to "?" so a notification without a readable type can still be printed.
std::string typeOf(const PlistValue& note) {
    const auto* dict = note.find("dictionary");
    const auto* type = dict ? wireString(*dict, "ICANotificationTypeKey") : nullptr;
    return type ? *type : std::string("?");
}

// Holds the host's end of the connection and what notifications have left behind: the last
// announced object and the image bands. One request is in flight at a time, and notifications are
// read only while `exchange` waits for a reply.
class Session {
public:
    explicit Session(int fd) : fd_(fd) {}

    // Sends a request and prints notifications until its reply comes; none when the module
    // went away.
    std::optional<PlistValue> exchange(const PlistValue& message) {
        if (!writeWireMessage(fd_, message)) return std::nullopt;
        for (;;) {
            auto answer = readWireMessage(fd_);
            if (!answer) return std::nullopt;
            const auto* op = wireString(*answer, "op");
            // A reply has no "op" while the module's own messages do, so the first message without
            // one is the answer to the request.
            if (!op) return answer;
            // A connect message expects no answer, so reading just goes on.
            if (*op == "connect") {
                std::printf("connect: 0x%llx\n", static_cast<unsigned long long>(
                                                     wireInteger(*answer, "location").value_or(0)));
                continue;
            }
            const auto* wait = answer->find("wait");
            // A missing or non-boolean "wait" counts as not waiting. Answering such a notification
            // would put a stray message in front of the module's next request.
            const bool waits = wait && wait->asBoolean().value_or(false);
            std::printf("notification: %s%s\n", typeOf(*answer).c_str(), waits ? " (waits)" : "");
            // Called for every notification, not just bands, because it also picks up announced
            // objects.
            const bool band = noteBand(*answer);
            std::int64_t code = 0;
            // With `cancelAfter` at 2 the first band is answered with 0 and the second and later
            // ones with -128. Bands are counted only once `cancelAfter` is set, and the code
            // reaches the module only if the notification waits.
            if (band && cancelAfter && ++bands_ >= *cancelAfter) code = -128;
            if (waits && !writeWireMessage(
                             fd_, PlistValue::dictionary({{"reply", PlistValue::integer(code)}})))
                return std::nullopt;
        }
    }

    // None means that every waiting notification is answered with 0.
    std::optional<std::int64_t> cancelAfter;
    // The id from the latest object-added notification, which `copyObject` reads from.
    std::optional<std::int64_t> lastObject;
    // The collected bands as a binary PNM page (gray or RGB, 8 bits); false when none came or
    // their shape is not one PNM can hold.
    bool saveBands(const std::string& path) const {
        if (pageRows_.empty() || width_ == 0 || (channels_ != 1 && channels_ != 3)) return false;
        // Rounds down to whole rows: 30050 bytes at width 100 with 3 channels make 100 rows of
        // 300, and the 50 left over are not written. The test above keeps the divisor from being
        // zero.
        const std::size_t rows = pageRows_.size() / (std::size_t{width_} * channels_);
        std::ofstream out(path, std::ios::binary);
        out << (channels_ == 1 ? "P5" : "P6") << "\n" << width_ << " " << rows << "\n255\n";
        out.write(reinterpret_cast<const char*>(pageRows_.data()),
                  static_cast<std::streamsize>(rows * width_ * channels_));
        return static_cast<bool>(out);
    }

private:
    // Remembers announced objects and keeps band data; true for a band with data.
    bool noteBand(const PlistValue& note) {
        const auto* dict = note.find("dictionary");
        if (!dict) return false;
        if (typeOf(note) == "ICANotificationTypeObjectAdded")
            lastObject = wireInteger(*dict, "ICANotificationICAObjectKey");
        const auto* data = dict->find("ICAImageData");
        if (!data || !data->asData()) return false;
        const auto width = wireInteger(*dict, "ICAImageWidth").value_or(0);
        const auto bits = wireInteger(*dict, "ICAImageBitsPerPixel").value_or(0);
        const auto perRow = wireInteger(*dict, "ICAImageBytesPerRow").value_or(0);
        // PNM rows have no padding, so the row length must be exactly the pixels: 100 pixels at 24
        // bits need 300 bytes, and 304 is turned down. Such a band isn't stored but still counts
        // towards `cancelAfter`.
        if (width <= 0 || width > 0xFFFF || (bits != 8 && bits != 24) ||
            perRow != width * (bits / 8))
            return true;
        width_ = static_cast<std::uint32_t>(width);
        channels_ = static_cast<std::uint32_t>(bits / 8);
        // Bands are appended in order of arrival, and `saveBands` lays them all out by the shape
        // of the last one, so the bands of a page must share width and depth.
        pageRows_.insert(pageRows_.end(), data->asData()->begin(), data->asData()->end());
        return true;
    }

    int fd_;
    // Counted across all exchanges, not for each command.
    std::int64_t bands_ = 0;
    std::vector<std::uint8_t> pageRows_;
    std::uint32_t width_ = 0, channels_ = 0;
};

// Copies the last announced object into a file in pieces through read-file-data.
bool copyObject(Session& session, const std::string& path) {
    // Needs an object-added notification from an earlier command.
    if (!session.lastObject) return false;
    std::ofstream out(path, std::ios::binary);
    // 61440 bytes, which stays under the 65536 the module side accepts in one read.
    constexpr std::int64_t kPiece = 60 * 1024;
    // A piece shorter than asked for marks the end. A file of 150000 bytes is read at offsets 0,
    // 61440 and 122880, the last giving 27120. A length that is an exact multiple takes one more
    // read, which must succeed with empty data.
    for (std::int64_t offset = 0;; offset += kPiece) {
        PlistValue r = request("readFile", session.lastObject);
        r.set("offset", PlistValue::integer(offset));
        r.set("size", PlistValue::integer(kPiece));
        auto reply = session.exchange(r);
        // A reply without a status counts as a failure. Pieces already written stay in the output
        // file.
        if (!reply || wireInteger(*reply, "status").value_or(-50) != 0) return false;
        const auto* data = reply->find("data");
        if (!data || !data->asData()) return false;
        out.write(reinterpret_cast<const char*>(data->asData()->data()),
                  static_cast<std::streamsize>(data->asData()->size()));
        if (static_cast<std::int64_t>(data->asData()->size()) < kPiece) break;
    }
    return static_cast<bool>(out);
}

// Written as XML so that it can be read as text, although it came over the socket in binary. False
// when the reply has no dictionary.
bool writePlist(const PlistValue& reply, const std::string& path) {
    const auto* dict = reply.find("dictionary");
    return dict && dict->writeFile(path, platform::PlistFormat::Xml);
}

int usage() {
    std::fprintf(stderr,
                 "usage: icahost MODULE COMMAND...\n"
                 "  open-usb LOCATION | open-net SERVICE HOST:PORT PRODUCT | props FILE |\n"
                 "  get-params FILE | set-params FILE | open-session | close-session |\n"
                 "  message TYPE SIZE | start | cancel-after N | save-bands FILE |\n"
                 "  copy-object FILE | close | end\n");
    return 2;
}

// The request of one command; advances `i` past its arguments. None for a bad command.
std::optional<PlistValue> buildRequest(const std::vector<std::string>& args, std::size_t& i,
                                       std::optional<std::int64_t> object) {
    const std::string& command = args[i];
    // True when `n` arguments follow the command. Each branch tests it before touching them, so a
    // command cut short at the end of the line falls through to the bad-command result.
    auto need = [&](std::size_t n) { return i + n < args.size(); };
    if (command == "open-usb" && need(1)) {
        PlistValue r = request("openUSB");
        // Base 0 lets the location be decimal or, with a 0x prefix, hexadecimal; a leading 0 means
        // octal.
        r.set("location", PlistValue::integer(std::strtoll(args[++i].c_str(), nullptr, 0)));
        return r;
    }
    if (command == "open-net" && need(3)) {
        PlistValue r = request("openNetwork");
        r.set("params", bonjourParams(args[i + 1], args[i + 2], args[i + 3]));
        i += 3;
        return r;
    }
    if ((command == "props" || command == "get-params") && need(1)) {
        // The file name is only stepped over here; `main` writes to it once the reply is in.
        ++i;
        return request(command == "props" ? "properties" : "getParameters", object);
    }
    if (command == "set-params" && need(1)) {
        auto dict = PlistValue::readFile(args[++i]);
        // An unreadable file gives none, so it is reported as a bad command and nothing is sent.
        if (!dict) return std::nullopt;
        PlistValue r = request("setParameters", object);
        r.set("dictionary", *dict);
        return r;
    }
    if (command == "open-session") return request("openSession", object);
    if (command == "close-session") return request("closeSession", object);
    if (command == "close") return request("close", object);
    if (command == "start") return request("start", object);
    if (command == "end") return request("end");
    if (command == "message" && need(2) && args[i + 1].size() == 4) {
        const std::string& t = args[i + 1];
        PlistValue r = request("message", object);
        // Packs four characters with the first in the highest byte: "ABCD" becomes 0x41424344. The
        // `unsigned char` casts stop characters above 0x7F from spreading sign bits, and the first
        // is shifted in 64 bits so that it can't overflow an int.
        r.set("type", PlistValue::integer((std::int64_t{static_cast<unsigned char>(t[0])} << 24) |
                                          (static_cast<unsigned char>(t[1]) << 16) |
                                          (static_cast<unsigned char>(t[2]) << 8) |
                                          static_cast<unsigned char>(t[3])));
        r.set("size", PlistValue::integer(std::strtoll(args[i + 2].c_str(), nullptr, 0)));
        i += 2;
        return r;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    // Relies on the check above: with just the module named, both pointers are equal and the list
    // is empty.
    const std::vector<std::string> args(argv + 2, argv + argc);
    auto child = platform::spawn::startKeepingSocket(
        argv[1], {"-d", "fd:" + std::to_string(kModuleFd)}, kModuleFd);
    if (!child.started) {
        std::fprintf(stderr, "icahost: cannot start %s\n", argv[1]);
        return 1;
    }
    Session session(child.socket);
    // The device that later commands apply to, taken from the reply to an open.
    std::optional<std::int64_t> object;
    bool failed = false;
    std::optional<std::string> bandsPath;
    for (std::size_t i = 0; i < args.size() && !failed; ++i) {
        const std::string command = args[i];
        // `buildRequest` moves `i` past the arguments, so the command's own position is kept to
        // find its file name afterwards.
        const std::size_t first = i;
        // Commands the host program serves itself.
        if ((command == "cancel-after" || command == "save-bands" || command == "copy-object") &&
            i + 1 < args.size()) {
            // These commands reach this point only with an argument. Without one they go to
            // `buildRequest`, which doesn't know them and rejects them.
            const std::string& value = args[++i];
            bool ok = true;
            if (command == "cancel-after")
                session.cancelAfter = std::strtoll(value.c_str(), nullptr, 0);
            // Just remembers the path. The page is written after the last command, so bands from
            // commands further on are included, and a second path replaces the first.
            if (command == "save-bands") bandsPath = value;
            if (command == "copy-object") ok = copyObject(session, value);
            std::printf("%s: %d\n", command.c_str(), ok ? 0 : -50);
            std::fflush(stdout);
            failed = !ok;
            continue;
        }
        auto message = buildRequest(args, i, object);
        if (!message) {
            std::fprintf(stderr, "icahost: bad command %s\n", command.c_str());
            failed = true;
            break;
        }
        auto reply = session.exchange(*message);
        // None means the connection failed or gave a bad frame, so no further command can be sent.
        if (!reply) {
            std::fprintf(stderr, "icahost: the module went away during %s\n", command.c_str());
            failed = true;
            break;
        }
        // An error status is printed but doesn't stop the run, so later commands are still sent. A
        // missing status shows as -50.
        const auto status = wireInteger(*reply, "status").value_or(-50);
        std::printf("%s: %lld", command.c_str(), static_cast<long long>(status));
        if (const auto* name = wireString(*reply, "name")) std::printf(" (%s)", name->c_str());
        std::printf("\n");
        // Pushes the line out before the next exchange, which may block for long, even if the
        // output goes to a pipe or file.
        std::fflush(stdout);
        // Replies without an "object" leave the current device in place.
        if (auto opened = wireInteger(*reply, "object")) object = opened;
        if ((command == "props" || command == "get-params") && !writePlist(*reply, args[first + 1]))
            failed = true;
        // The module leaves its loop after this reply, so commands after "end" are not sent.
        if (command == "end") break;
    }
    // Tried even after a failed command, so bands received up to then are still saved.
    if (bandsPath && !session.saveBands(*bandsPath)) {
        std::fprintf(stderr, "icahost: no bands to save in %s\n", bandsPath->c_str());
        failed = true;
    }
    ::close(child.socket);
    // The socket is closed first: a module that never got "end" then reads end of stream and
    // leaves its loop, instead of both sides waiting for each other.
    const int status = platform::spawn::waitForKeptChild(child.pid, std::chrono::seconds(10));
    std::printf("module exit: %d\n", status);
    // A failure on the host's side wins over the module's own status.
    return failed ? 1 : status;
}
