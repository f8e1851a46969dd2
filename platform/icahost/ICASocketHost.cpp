/*
 * Serves a scanner module's device to a host in another process, turning each framed request into
 * a call on the callback table and the outcome into a status reply. The run loop calls the socket
 * source, which reads one message, passes it to `handle` and writes the answer before reading the
 * next. Opened devices live in `records_` and announced images in `images_`, and both take their
 * ids from the counter `nextObject_`. Callbacks can send notifications over the same socket while
 * a request is still being served, so these reach the host ahead of the reply. A socket must be
 * found in the arguments before any of this starts.
 */
#include "platform/icahost/ICASocketHost.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/icahost/ICAWire.h"
#include "platform/runloop/RunLoop.h"

namespace platform::icahost {
namespace {

constexpr OSErr kParamErr = -50;
// Bounds the buffer that one request can make the module allocate, for both message data and file
// reads.
constexpr std::uint32_t kMaxMessageData = 64 * 1024;

// Each answer starts from this dictionary, and callers add their extra fields to it. It carries no
// "op", which is how the host program tells a reply from a notification.
PlistValue reply(OSErr status) {
    return PlistValue::dictionary({{"status", PlistValue::integer(status)}});
}

// "fd:N" from the host's "-d" argument.
int socketFromArguments() {
    if (gArgc < 2 || !gArgv || !gArgv[1] || std::strncmp(gArgv[1], "fd:", 3) != 0) return -1;
    char* end = nullptr;
    const long fd = std::strtol(gArgv[1] + 3, &end, 10);
    // The whole text after "fd:" must be a number from 0 to 1023: "fd:3" gives 3, while "fd:3x"
    // stops at the x and gives -1, as does "fd:1024".
    return end && *end == '\0' && fd >= 0 && fd < 1024 ? static_cast<int>(fd) : -1;
}

}  // namespace

int SocketHostSide::run(int, char**) {
    fd_ = socketFromArguments();
    if (fd_ < 0) {
        std::fprintf(stderr, "no host connection: start with -d fd:N\n");
        return 1;
    }
    auto& loop = runloop::RunLoop::current();
    int result = 0;
    // Declared before the callback is registered because the callback captures it by reference and
    // needs the id to remove itself. The captured locals stay valid since `run` doesn't return
    // until the loop stops.
    runloop::RunLoop::SourceId source = 0;
    source = loop.addFdSource(fd_, POLLIN, runloop::kDefaultMode, [&](short) {
        auto request = readWireMessage(fd_);
        bool end = false;
        // A closed or malformed connection ends the work, as an end request does.
        if (!request) {
            end = true;
            result = 0;
        } else if (!writeWireMessage(fd_, handle(*request, end))) {
            // A reply that can't be written also ends the loop, as there is no host left to serve.
            end = true;
        }
        // Reached after the write, so the host gets its status 0 for "end" before the loop stops.
        if (end) {
            loop.remove(source);
            loop.stop();
        }
    });
    loop.runUntilStopped(runloop::kDefaultMode);
    return result;
}

// Requests that name no opened device are dispatched first: the opens have no id yet, and
// "readFile" looks its id up in `images_`. The rest need an id found in `records_`, so an id that
// is absent, not an integer or already closed gets -50.
PlistValue SocketHostSide::handle(const PlistValue& request, bool& end) {
    const std::string* op = wireString(request, "op");
    if (!op) return reply(kParamErr);
    if (*op == "end") {
        end = true;
        return reply(0);
    }
    if (*op == "openUSB" || *op == "openNetwork") return open(request);
    if (*op == "readFile") return readFile(request);
    auto object = wireInteger(request, "object");
    auto it = object ? records_.find(static_cast<ICAObject>(*object)) : records_.end();
    if (it == records_.end()) return reply(kParamErr);
    return onDevice(*op, request, *it->second);
}

PlistValue SocketHostSide::open(const PlistValue& request) {
    auto record = std::make_unique<ScannerObjectInfo>();
    // The id is filled in before the open callback runs, so the callback already sees it in the
    // record.
    record->icaObject = nextObject_;
    OSErr status = kParamErr;
    const auto& table = gICDScannerCallbackFunctions;
    if (*wireString(request, "op") == "openUSB") {
        auto location = wireInteger(request, "location");
        // The location must fit 32 bits unsigned: 0xFFFFFFFF passes and 0x100000000 is refused
        // before the cast could cut it to 0.
        if (location && *location >= 0 && *location <= 0xFFFFFFFF && table.scannerOpenUSBDevice)
            status =
                table.scannerOpenUSBDevice(static_cast<std::uint32_t>(*location), record.get());
    } else {
        const auto* params = request.find("params");
        if (params && params->asDictionary() && table.scannerOpenTCPIPDevice)
            status = table.scannerOpenTCPIPDevice(params, record.get());
    }
    PlistValue answer = reply(status);
    // The record is kept only if the callback succeeded and set `privateData`. Otherwise it is
    // destroyed on return and the reply holds no "object".
    if (status == 0 && record->privateData) {
        answer.set("object", PlistValue::integer(nextObject_));
        // `strnlen` stops at the array's end, so a name that fills the array without a terminator
        // is still read within bounds.
        answer.set("name", PlistValue::string(std::string(
                               record->name, strnlen(record->name, sizeof(record->name)))));
        // Moving the pointer leaves the record at the address the open callback was given.
        records_.emplace(nextObject_++, std::move(record));
    }
    return answer;
}

PlistValue SocketHostSide::onDevice(const std::string& op, const PlistValue& request,
                                    ScannerObjectInfo& record) {
    const auto& table = gICDScannerCallbackFunctions;
    if (op == "close") {
        const OSErr status = table.scannerCloseDevice(&record);
        // The record goes whatever status the callback returned, so `record` dangles from here on
        // and the id is unknown to later requests.
        records_.erase(record.icaObject);
        return reply(status);
    }
    if (op == "properties") {
        PlistValue dict;
        const OSErr status = table.scannerAddPropertiesToCFDictionary(&record, &dict);
        PlistValue answer = reply(status);
        // The dictionary is sent even when the status is an error, so the host must look at the
        // status first.
        answer.set("dictionary", dict);
        return answer;
    }
    if (op == "getParameters") {
        PlistValue dict;
        ICD_ScannerGetParametersPB pb;
        pb.object = record.icaObject;
        pb.theDict = &dict;
        PlistValue answer = reply(table.scannerGetParameters(&record, &pb));
        answer.set("dictionary", dict);
        return answer;
    }
    if (op == "setParameters") {
        const auto* dict = request.find("dictionary");
        if (!dict || !dict->asDictionary()) return reply(kParamErr);
        ICD_ScannerSetParametersPB pb;
        pb.object = record.icaObject;
        // Points into the request itself, which outlives this call but not the reply.
        pb.theDict = dict;
        return reply(table.scannerSetParameters(&record, &pb));
    }
    if (op == "openSession" || op == "closeSession") {
        ICD_ScannerOpenSessionPB pb;
        pb.object = record.icaObject;
        return reply(op == "openSession" ? table.scannerOpenSession(&record, &pb)
                                         : table.scannerCloseSession(&record, &pb));
    }
    if (op == "message") return sendMessage(request, record);
    if (op == "start" && table.scannerStart) {
        ICD_ScannerStartPB pb;
        pb.object = record.icaObject;
        return reply(table.scannerStart(&record, &pb));
    }
    // Ends here for an unknown operation, and for "start" when the module has no such callback.
    return reply(kParamErr);
}

PlistValue SocketHostSide::readFile(const PlistValue& request) {
    auto object = wireInteger(request, "object");
    auto offset = wireInteger(request, "offset");
    auto size = wireInteger(request, "size");
    auto it = object ? images_.find(static_cast<ICAObject>(*object)) : images_.end();
    // The size is checked before the buffer is allocated, and the offset must fit the callback's
    // 32-bit argument.
    if (it == images_.end() || !offset || !size || *offset < 0 || *offset > 0xFFFFFFFF ||
        *size < 0 || *size > kMaxMessageData || !gICDScannerCallbackFunctions.scannerReadFileData)
        return reply(kParamErr);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(*size));
    auto length = static_cast<std::uint32_t>(*size);
    const OSErr status = gICDScannerCallbackFunctions.scannerReadFileData(
        &it->second, 0, reinterpret_cast<char*>(data.data()), static_cast<std::uint32_t>(*offset),
        &length);
    PlistValue answer = reply(status);
    // `length` comes back from the callback. Asked for 61440 bytes and told 1000, the reply
    // carries 1000; a larger `length` than asked for is held to the buffer's size. An error sends
    // empty data.
    data.resize(status == 0 ? std::min<std::size_t>(length, data.size()) : 0);
    answer.set("data", PlistValue::data(data));
    return answer;
}

PlistValue SocketHostSide::sendMessage(const PlistValue& request, ScannerObjectInfo& record) {
    auto type = wireInteger(request, "type");
    auto size = wireInteger(request, "size");
    if (!type || !size || *type < 0 || *type > 0xFFFFFFFF || *size < 0 || *size > kMaxMessageData)
        return reply(kParamErr);
    // The buffer starts zeroed and has the size the host asked for. The callback may write into
    // it, and the whole of it goes back in the reply.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(*size));
    PlistValue area;
    ICD_ObjectSendMessagePB pb;
    pb.object = record.icaObject;
    pb.message.messageType = static_cast<OSType>(*type);
    pb.message.dataSize = static_cast<std::uint32_t>(*size);
    pb.message.dataPtr = data.empty() ? nullptr : data.data();
    // This message type gets a property list to work on instead of the byte buffer, and its reply
    // therefore has no "data".
    if (pb.message.messageType == kICAMessageScannerOverviewSelected) pb.message.dataPtr = &area;
    const OSErr status = gICDScannerCallbackFunctions.scannerSendMessage(&record, &pb, nullptr);
    PlistValue answer = reply(status);
    if (pb.message.messageType != kICAMessageScannerOverviewSelected)
        answer.set("data", PlistValue::data(data));
    return answer;
}

// One-way: no answer is read. It fails with -50 until `run` has set `fd_`.
OSErr SocketHostSide::connectUSBDevice(std::uint32_t locationID) {
    PlistValue note = PlistValue::dictionary(
        {{"op", PlistValue::string("connect")}, {"location", PlistValue::integer(locationID)}});
    return fd_ >= 0 && writeWireMessage(fd_, note) ? 0 : kParamErr;
}

OSErr SocketHostSide::newObjectInfoCreated(const ScannerObjectInfo* parent, std::uint32_t index,
                                           ICAObject* newObject) {
    // The host reads the new object's record at once, as the image-capture service does.
    ScannerObjectInfo info;
    const auto& table = gICDScannerCallbackFunctions;
    if (!parent || !table.scannerGetObjectInfo) return kParamErr;
    if (const OSErr status = table.scannerGetObjectInfo(parent, index, &info); status != 0)
        return status;
    *newObject = nextObject_++;
    info.icaObject = *newObject;
    // Keeps a copy of the record under its new id, which is what later "readFile" requests are
    // served from.
    images_[*newObject] = info;
    return 0;
}

OSErr SocketHostSide::sendNotification(ICD_ScannerSendNotificationPB& pb, bool wait) {
    PlistValue note = PlistValue::dictionary({{"op", PlistValue::string("notification")},
                                              {"dictionary", *pb.notificationDictionary},
                                              {"wait", PlistValue::boolean(wait)}});
    if (fd_ < 0 || !writeWireMessage(fd_, note)) return kParamErr;
    if (!wait) return 0;
    // The host answers a waiting notification before anything else.
    auto answer = readWireMessage(fd_);
    auto code = answer ? wireInteger(*answer, "reply") : std::nullopt;
    // The code must fit the 32-bit `replyCode`: -128 passes, 2147483648 is refused and `replyCode`
    // stays as it was.
    if (!code || *code < INT32_MIN || *code > INT32_MAX) return kParamErr;
    pb.replyCode = static_cast<std::int32_t>(*code);
    return 0;
}

}  // namespace platform::icahost
