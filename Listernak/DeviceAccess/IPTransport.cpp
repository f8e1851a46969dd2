/*
 * Carries scanner and address-book commands to a device as binary blocks inside SOAP messages over
 * HTTP, and takes the reply blocks apart. A command is put together with its header and encrypted
 * body, sent by a loop that repeats it while the device reports a full session, and exchanged in
 * one POST per attempt. The status, byte count and sense data of the reply go into the shared
 * parameter block, whose status decides how the reply body is treated. Request and reply buffers
 * are wiped on normal and on exceptional exits.
 */
#include "Listernak/DeviceAccess/IPTransport.h"

#include <cstring>
#include <utility>

#include "Common/MRVSecureWipe.h"
#include "Listernak/Common/MacUtilities/CFWrappers.h"
#include "Listernak/Common/MacUtilities/HTTPTransaction.h"
#include "Listernak/Common/MacUtilities/SOAPMessageHandler.h"
#include "Listernak/Common/MacUtilities/SOAPResponseHandler.h"
#include "Listernak/Common/MacUtilities/URLUtilities.h"
#include "Listernak/DeviceAccess/PABBytes.h"
#include "platform/cf/CFText.h"
#include "platform/http/EmbeddedScope.h"
#include "platform/http/HttpReadStream.h"

namespace {
constexpr const char* kThrowSourceName = "DeviceAccess/IPTransport";
}

namespace Scanner {

namespace {

using MacUtilities::SOAPReplyDictionary;
using MacUtilities::SOAPValue;

constexpr const char* kAddressBookPath = "/aio-svc/abook";
constexpr const char* kScannerPath = "/aio-svc/scan";
constexpr const char* kMethodName = "AioCmdBin";
constexpr const char* kParameterName = "Data";
constexpr const char* kUserAgent = "ScanIPTrans";
constexpr const char* kExchangeMode = "ScanIPTrans";
constexpr int kSessionFullWaitMilliseconds = 1000;
constexpr int kHTTPServerError = 500;

// Shared by all transports of the process. It stretches or shortens the command timeout and both
// read limits, but not the pause between resends.
double gDeadlineScale = 1.0;

// "host[:port]" of an "http://host[:port]/path" URL.
std::string NetLocationOf(const std::string& url) {
    const std::size_t start = url.find("://");
    if (start == std::string::npos) return {};
    const std::size_t end = url.find('/', start + 3);
    return url.substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
}

// The boundary and start id must be those of the body being sent, so this needs the same handler
// that serialised it.
std::string ContentTypeOf(const MacUtilities::SOAPMessageHandler& handler, bool hasAttachments) {
    if (!hasAttachments) return "\"text/xml;charset=utf-8\"";
    return "Multipart/Related;boundary=\"" + handler.GetBoundary() + "\";start=\"<" +
           handler.CopyStartElementID() +
           ">\";start-info=\"text/xml\";type=\"application/xop+xml\"";
}

// A missing value or one of another type compares as unequal, so callers can pass the result of a
// lookup straight in.
bool IsBytesEqual(const SOAPValue* value, const char* text) {
    const auto* bytes = value == nullptr ? nullptr : std::get_if<std::vector<std::uint8_t>>(value);
    return bytes != nullptr && IPTransport::EqualData(*bytes, text);
}

bool IsStringEqual(const SOAPValue* value, const char* text) {
    const auto* string = value == nullptr ? nullptr : std::get_if<std::string>(value);
    return string != nullptr && *string == text;
}

// The "Session Full" fault read as data: its Value and Text elements under the envelope
// namespace. A reply with status 500 may also carry it in the fault keys.
bool IsSessionFull(const SOAPReplyDictionary& reply, bool serverError) {
    const std::string ns = MacUtilities::kSOAP12EnvelopeNamespace;
    if (IsBytesEqual(reply.Find(ns + ":Value"), "soap:Receiver") &&
        IsBytesEqual(reply.Find(ns + ":Text"), "Session Full")) {
        return true;
    }
    // The fault keys hold strings where the elements above hold bytes, hence the other comparison.
    return serverError && IsStringEqual(reply.Find(MacUtilities::kWSFaultCode), "soap:Receiver") &&
           IsStringEqual(reply.Find(MacUtilities::kWSFaultString), "Session Full");
}

}  // namespace

IPTransport::IPTransport(const char* address, bool forAddressBook, bool isPlov)
    : Transport(kDefaultTimeout, isPlov) {
    block_ = std::make_unique<ParameterBlock>();
    const MacUtilities::AutoCFString scheme(platform::cf::createString(std::string_view("http")),
                                            true);
    const MacUtilities::AutoCFString host(
        platform::cf::createString(std::string_view(address == nullptr ? "" : address)), true);
    const MacUtilities::AutoCFString path(platform::cf::createString(std::string_view(
                                              forAddressBook ? kAddressBookPath : kScannerPath)),
                                          true);
    const MacUtilities::AutoCFString url(MacUtilities::BuildURLString(scheme, host, 0, path));
    // A URL that cannot be built, converted or parsed ends the construction here, so a finished
    // object has one that parsed.
    const auto text = url.IsNull() ? std::nullopt : platform::cf::toText(url);
    if (!text || !platform::http::parseURL(*text)) THROW_ERROR_CODE(memFullErr);
    // The builder writes a link-local zone inside the address; the HOST field and the request
    // want it in the standard form, "[fe80::...%25index]".
    url_ = platform::http::urlWithEmbeddedScopeUndone(*text);
    // Taken from the converted URL, so that the HOST field and the request agree on the form of
    // the zone.
    netLocation_ = NetLocationOf(url_);
}

IPTransport::~IPTransport() = default;

bool IPTransport::EqualData(const std::vector<std::uint8_t>& bytes, const char* text) {
    const std::size_t length = std::strlen(text);
    // The length test comes before the comparison because an empty vector may have a null data
    // pointer, which memcmp must not be given.
    return bytes.size() == length && (length == 0 || std::memcmp(bytes.data(), text, length) == 0);
}

void IPTransport::SetDeadlineScaleForTesting(double scale) { gDeadlineScale = scale; }

// Storing the address book lets both limits follow the command's own timeout; the other commands
// have fixed ones. The values are unscaled, as the sender applies the test scale afterwards.
IPTransport::ReadLimits IPTransport::SelectReadLimits(std::uint8_t opcode, double commandTimeout) {
    switch (opcode) {
        case kSetPAB:
            return {commandTimeout, commandTimeout};
        case kReserve:
        case kGetPAB:
            return {10, 10};
        default:
            return {29, 10};
    }
}

// Returns true or leaves by an exception; there is no false result to test for.
bool IPTransport::ExecuteCommand(std::uint8_t opcode, std::uint8_t* body, std::uint32_t bodyLength,
                                 std::uint8_t* replyArea, std::uint32_t replyCapacity) {
    ParameterBlock& block = Block();
    // Cleared first so that a command that fails early does not show the result or byte count of
    // the one before.
    block.result = kResultSuccess;
    block.actCount = 0;
    // A null body counts as empty whatever length the caller gives.
    const std::uint32_t length = body == nullptr ? 0 : bodyLength;
    // The encrypted length may exceed the plain one, so both buffers are sized by it and the rest
    // stays zero. It must not be smaller than the plain length, or the copy below would overrun.
    const std::uint32_t travelling = block.GetEncryptedDataLength(length);
    std::vector<std::uint8_t> message(kCommandHeaderSize + travelling, 0);
    std::optional<std::vector<std::uint8_t>> reply;
    {
        // Plain bodies (a reservation's password) and the block are wiped once sent.
        std::vector<std::uint8_t> plain(travelling, 0);
        if (length != 0) std::memcpy(plain.data(), body, length);
        // The destructor runs at the end of this block, also when sending throws. It is declared
        // after both buffers and so runs while they still exist.
        struct Wipe {
            std::vector<std::uint8_t>& a;
            std::vector<std::uint8_t>& b;
            ~Wipe() {
                mfp::secureWipe(a);
                mfp::secureWipe(b);
            }
        } const wipe{plain, message};
        // The header gets the length before encryption, not the number of bytes that travel.
        block.SetHeader(message.data(), opcode, length);
        if (travelling != 0)
            block.EncryptData(message.data() + kCommandHeaderSize, plain.data(), travelling);
        reply = SendMessage(message, opcode);
    }
    // The lines below read the reply without another check, so they depend on this call not
    // returning.
    if (!reply || reply->size() < kReplyHeaderSize) SetError(kResultInternalError);
    // Bound only after the check above, since it needs an existing reply. From here on, any
    // exception also wipes the bytes, which are decrypted in place further down.
    struct WipeReply {
        std::vector<std::uint8_t>& bytes;
        ~WipeReply() { mfp::secureWipe(bytes); }
    } const wipeReply{*reply};

    const std::uint32_t replyLength = PAB::Scaler<std::uint32_t>(reply->data(), 4);
    block.SetStatus(reply->data());
    // The size is known to cover the header, so the subtraction cannot wrap. Adding the header
    // size to a length sent by the device could.
    if (replyLength > reply->size() - kReplyHeaderSize) SetError(kResultInternalError);
    TakeReplyBody(opcode, reply->data() + kReplyHeaderSize, replyLength, replyArea, replyCapacity);
    block.Complete();
    ThrowIfError();
    // Reached only when no error was raised, so a failed command does not change the client id.
    SetClientID(opcode, (*reply)[0]);
    return true;
}

// Status 0 with a reply area delivers data, and status 2 must bring sense data of exactly the
// fixed size. In the remaining cases, including status 0 without a reply area, a body that is not
// empty is an error.
void IPTransport::TakeReplyBody(std::uint8_t opcode, std::uint8_t* body, std::uint32_t length,
                                std::uint8_t* replyArea, std::uint32_t replyCapacity) {
    ParameterBlock& block = Block();
    if (block.status == 0 && replyArea != nullptr) {
        // Checked before anything is copied, so an oversized reply leaves the caller's area
        // untouched.
        if (length > replyCapacity) SetError(kResultInternalError);
        block.actCount = length;
        // Decrypts within the reply buffer, so the caller's area receives the plain bytes.
        block.DecryptData(body, length);
        if (length != 0) std::memcpy(replyArea, body, length);
        // Must follow the copy, since the decoders work on the reply area. Data of the two
        // excluded commands is handed over as it came.
        if (opcode != kRead && opcode != kGetPAB) Unpack(opcode);
    } else if (block.status == 2) {
        if (length != kSenseDataSize) SetError(kResultInternalError);
        block.SetSenseData(body);
    } else if (length != 0) {
        SetError(kResultInternalError);
    }
}

void IPTransport::Unpack(std::uint8_t opcode) {
    // The decoders read the command buffer, which is the reply area of these commands.
    switch (opcode) {
        case kInquiry:
        case kGetWindow:
        case kModeSense:
        case kReadBlockHeader:
            UnpackReply(opcode);
            break;
        default:
            break;
    }
}

std::optional<std::vector<std::uint8_t>> IPTransport::SendMessage(
    const std::vector<std::uint8_t>& block, std::uint8_t opcode) {
    getCFStringRef_METHOD_NS();
    // Taken once before the loop, because reading the timeout also resets it; the resends then
    // share the same value.
    const double timeout = GetTimeoutAndReset();
    ReadLimits limits = SelectReadLimits(opcode, timeout);
    limits.firstByteLimit *= gDeadlineScale;
    limits.waitSlice *= gDeadlineScale;
    // A full session allows kMaxSessionFullResends further attempts with a pause before each. With
    // a maximum of 2, that would be three exchanges and two pauses. A missing reply ends the loop
    // at once, and the command is not sent again.
    for (int resends = 0;; ++resends) {
        Attempt attempt = Exchange(block, timeout * gDeadlineScale, limits);
        if (attempt.outcome == Outcome::Reply) return std::move(attempt.block);
        if (attempt.outcome == Outcome::NoReply || resends == kMaxSessionFullResends) {
            return std::nullopt;
        }
        Clock().SleepMilliseconds(kSessionFullWaitMilliseconds);
    }
}

IPTransport::Attempt IPTransport::Exchange(const std::vector<std::uint8_t>& block, double timeout,
                                           const ReadLimits& limits) {
    const std::string& methodNamespace = getCFStringRef_METHOD_NS();
    MacUtilities::SOAPMessageHandlerEx handler(methodNamespace);
    if (!handler.SetParameters(kMethodName, {{kParameterName, block}}, {kParameterName})) return {};
    platform::http::Request request;
    request.method = "POST";
    request.url = url_;
    // Serialised before the headers are built, because the content type has to describe this body.
    request.body = handler.Serialize();
    if (netLocation_.empty()) return {};
    request.headers = {{"HOST", netLocation_},
                       {"User-Agent", kUserAgent},
                       {"Content-Type", ContentTypeOf(handler, !handler.Attachments().empty())}};

    platform::http::HttpReadStream stream(std::move(request));
    MacUtilities::HTTPTransaction transaction(stream, kExchangeMode, netLocation_);
    transaction.ScheduleWithRunLoop();
    if (!transaction.Open()) return {};
    const auto reply = transaction.Read(timeout, limits.firstByteLimit, limits.waitSlice);
    if (!reply) return {};

    const bool serverError = reply->header.statusCode == kHTTPServerError;
    MacUtilities::SOAPResponseHandler parser(methodNamespace);
    std::optional<SOAPReplyDictionary> dictionary;
    try {
        dictionary = parser.CopyReplyDictionary(*reply);
    } catch (const MacUtilities::ErrorCodeException&) {
        // A server error need not carry a SOAP document at all: no reply, not a parse error.
        if (!serverError) throw;
    }
    if (!dictionary) return {};
    // Data is taken as the reply block only when the status is not 500. A data element that does
    // not hold bytes counts as no reply.
    if (!serverError) {
        const SOAPValue* data = dictionary->Find(getCFStringRef_METHOD_NS_colon_Data());
        if (data != nullptr) {
            const auto* bytes = std::get_if<std::vector<std::uint8_t>>(data);
            if (bytes == nullptr) return {};
            return {Outcome::Reply, *bytes};
        }
    }
    // Reached with status 500, or with another status and no data element, so a full session is
    // recognised in both forms.
    if (IsSessionFull(*dictionary, serverError)) return {Outcome::SessionFull, {}};
    return {};
}

}  // namespace Scanner
