/*
 * Emulates a scanner with an address book at the level of command blocks. handle() takes one
 * request, applies the configured fault rules, lets execute() route the command by opcode when no
 * rule answers in its place, and builds the reply bytes. A scan needs a reservation and a window;
 * scan() then renders and encodes the whole page into blocks_, and the host alternates block
 * headers and reads until the page ends. Address-book commands need no reservation: they are
 * unpacked, checked against passwords and checksum, and passed to book_. The entry points lock
 * mutex_, and the private helpers rely on that lock being held.
 */
#include "tools/device-emulator/DeviceEmulator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FWKCommunication/MRVBlowfish.h"
#include "QTRLib/library/qtrenclib.h"

namespace device_emulator {
namespace {

// A request header holds the client id in byte 0, the opcode in byte 1, the cipher flag in bit 0
// of byte 3 and the big-endian body length in bytes 4 to 7. A reply uses byte 2 for the status and
// byte 3 for the device status and paper bit.
constexpr std::size_t kHeaderSize = 8;
constexpr std::uint32_t kMaxRead = 0x40000;
// Bounds the uncompressed page that setWindow() accepts, because scan() renders a whole page in
// memory.
constexpr std::size_t kMaxPageBytes = 256u << 20;
constexpr std::size_t kSenseBytes = 32;

// Operation statuses.
constexpr std::uint8_t kCheckCondition = 0x02;
constexpr std::uint8_t kReservationConflict = 0x18;
constexpr std::uint8_t kDeviceBusy = 0x08;
constexpr std::uint8_t kPabBusy = 0x83;
// In the bulk commands this value means that no password was given.
constexpr std::uint32_t kEmptyBulkPasscode = 0xFFFFFFFF;
constexpr std::uint8_t kPabDataInUse = 0x87;
constexpr std::uint8_t kFaxNumberInfoId = 3;
constexpr std::uint8_t kLockInfoId = 7;
constexpr std::uint8_t kScanAuthError = 0x21;

// Device statuses of Read replies.
constexpr std::uint8_t kDataMore = 2;
// The last block of the page has been read; read() drops the page when it sends this.
constexpr std::uint8_t kDataPageEnd = 3;
// The current block is used up and another waits, so the host needs a new block header before its
// next read.
constexpr std::uint8_t kDataBlockEnd = 5;

// Opcodes.
constexpr std::uint8_t kWakeUp = 0xC3, kReserveUnit = 0x16, kInquiry = 0x12, kModeSelect = 0x55,
                       kModeSense = 0x5A, kSetWindow = 0x24, kSend = 0x2A, kScan = 0x1B,
                       kReadBlockHeader = 0xC2, kRead = 0x28, kInitialize = 0x07,
                       kReleaseUnit = 0x17, kTestUnitReady = 0xC1, kGetPAB = 0xD0, kSetPAB = 0xD1,
                       kPabDownload = 0xD2, kPabUpload = 0xD3;

// This and the next two tests sort the composition codes by encoding. A code that fits none of
// them is refused by setWindow().
bool isJpeg(std::uint8_t c) { return (c >= 0x10 && c <= 0x14) || (c >= 0x20 && c <= 0x24); }
bool isVell(std::uint8_t c) { return c == 0x42 || c == 0x43 || c == 0x45 || c == 0x46; }
bool isRaw(std::uint8_t c) { return c == 0x02 || c == 0x03 || c == 0x05; }
// These codes give one channel per pixel, and the other supported ones give three: 0x22 is a grey
// JPEG, 0x12 a colour one.
bool isGrey(std::uint8_t c) {
    return c == 0x02 || c == 0x03 || (c >= 0x20 && c <= 0x24) || c == 0x42 || c == 0x43;
}

std::string hex(std::uint32_t v) {
    char text[16];
    // The width of 2 is a minimum: 7 prints as 0x07 and larger values print in full. The longest
    // result is 10 characters, which fits the buffer.
    std::snprintf(text, sizeof text, "0x%02X", v);
    return text;
}

// Zero-terminated text of a fixed field.
std::string fieldText(std::span<const std::uint8_t> body, std::size_t offset, std::size_t size) {
    const auto* start = reinterpret_cast<const char*>(body.data() + offset);
    // strnlen() stops at the field's end, so a field filled completely, without a zero, is still
    // read correctly.
    return std::string(start, strnlen(start, size));
}

// Blowfish ECB over whole 8-byte blocks under the device's own key: the device does not share
// the host's choice of key, so a wrong choice on the host shows. Encrypting zero-pads; none for
// a key the cipher refuses or, decrypting, data that is not whole blocks.
std::optional<Bytes> deviceCipher(std::span<const std::uint8_t> data, KeyChoice key,
                                  bf_mode_t mode) {
    const std::span<const std::uint8_t> keyBytes = commandKey(key);
    bf_key_t schedule;
    if (!bf_set_key(&schedule, keyBytes.size(), keyBytes.data())) return std::nullopt;
    if (mode == kBfModeDecrypt && data.size() % 8 != 0) return std::nullopt;
    Bytes out(data.begin(), data.end());
    // The outer remainder keeps whole blocks unpadded: 13 bytes grow by 3 to 16, while 16 bytes
    // grow by (8 - 0) % 8 = 0.
    out.resize(out.size() + (8 - out.size() % 8) % 8, 0);
    for (std::size_t pos = 0; pos < out.size(); pos += 8) {
        bf_ecb_encrypt(out.data() + pos, out.data() + pos, &schedule, mode);
    }
    return out;
}

// The transfer-width multiple in pixels of the selected measure unit.
std::uint32_t transferWidthBase(std::uint8_t basicUnit, std::uint16_t divisor) {
    // A base of 1 means no rounding, so only the 1200 unit lets the transfer area be wider than
    // the image area.
    return basicUnit == 1 && divisor == 1200 ? 32 : 1;
}

// Stands in for mode page 0x21 when the configuration has none. The 96 at byte 21 matches the size
// of the page that builtInExtendedPage() returns, so change the two together.
Bytes builtInSettingPage() {
    Bytes page(32, 0);
    page[1] = 0x01;                  // file format
    page[3] = 0x04;                  // document size code
    page[4] = 0x01, page[5] = 0x2C;  // 300 dpi
    page[6] = 0x01, page[7] = 0x2C;
    page[9] = 4, page[10] = 4;  // contrast, brightness
    page[12] = 0x05;            // colour
    page[21] = 96;              // an extended page follows
    return page;
}

Bytes builtInExtendedPage() {
    Bytes page(96, 0);
    // Four letters are copied without a terminator; the zero fill behind them ends the text.
    std::memcpy(page.data() + 4, "scan", 4);
    return page;
}

}  // namespace

// The returned span points at static arrays and stays valid after the call. Every choice other
// than K gets the default key.
std::span<const std::uint8_t> commandKey(KeyChoice key) {
    // The default key and the I key are the same bytes.
    static constexpr std::uint8_t kDefault[] = {0x3b, 0x61, 0xe2, 0xf7, 0xa0, 0x4c, 0x58};
    static constexpr std::uint8_t kK[] = {0x6f, 0x0b, 0x93, 0xc2, 0xd7, 0xe4, 0x15};
    return key == KeyChoice::K ? std::span<const std::uint8_t>(kK)
                               : std::span<const std::uint8_t>(kDefault);
}

std::string CommandRecord::line() const {
    std::string text = (transport == Transport::Usb ? "usb " : "net ") + hex(opcode) + " " + name;
    if (clientId != 0) text += " client=" + hex(clientId);
    if (!path.empty()) text += " path=" + path;
    if (!fields.empty()) text += " " + fields;
    if (!fault.empty()) text += " [fault: " + fault + "]";
    return text;
}

// faultMatches_ takes its size from config_, not from the parameter, which has been moved from by
// then. This requires config_ to be declared before faultMatches_ in the class.
DeviceEmulator::DeviceEmulator(EmulatorConfig config)
    : config_(std::move(config)), faultMatches_(config_.faults.size(), 0) {
    sheets_ = config_.sheets;
    if (config_.settingPage.empty()) config_.settingPage = builtInSettingPage();
    if (config_.extendedPage.empty()) config_.extendedPage = builtInExtendedPage();
    // The limits must be set before the file is loaded, because loadImage() checks the records
    // against them.
    for (const auto& [infoId, limit] : config_.abookCapacities) book_.setLimit(infoId, limit);
    // The lock record comes from the configuration and survives the load below, since an image
    // does not carry kind 7.
    book_.removeAndPut(7, {}, {config_.lockInfo});
    if (!config_.abookFile.empty()) {
        // This open is only a probe. A file that cannot be opened is passed over silently and the
        // book starts empty; one that opens but does not load is reported, and the book keeps its
        // starting state.
        if (std::FILE* f = std::fopen(config_.abookFile.c_str(), "rb")) {
            std::fclose(f);
            std::string error;
            if (!book_.loadFile(config_.abookFile, &error)) {
                std::fprintf(stderr, "device-emulator: %s\n", error.c_str());
            }
        }
    }
}

// Builds a 40-byte reply: the 8-byte header and 32 sense bytes. Key, code and qualifier sit at
// bytes 4 to 6 of the sense data, which are bytes 12 to 14 of the reply.
Bytes DeviceEmulator::senseReply(std::uint8_t clientId, std::uint8_t opcode, std::uint8_t paper,
                                 std::uint8_t key, std::uint8_t code, std::uint8_t qualifier) {
    Bytes out = {clientId, opcode, kCheckCondition, static_cast<std::uint8_t>(paper << 6)};
    appendBe32(out, kSenseBytes);
    Bytes sense(kSenseBytes, 0);
    sense[0] = 0x70;
    sense[4] = key;
    sense[5] = code;
    sense[6] = qualifier;
    out.insert(out.end(), sense.begin(), sense.end());
    return out;
}

// Runs one command from request to reply under the lock, so commands from several connections are
// handled one after another. Delays, trickling and cuts are only noted in the Exchange for the
// caller to carry out. The listener is also called under the lock, so a slow one holds up other
// commands.
Exchange DeviceEmulator::handle(std::span<const std::uint8_t> block, Transport transport,
                                const std::string& path, const std::string& methodNamespace) {
    std::lock_guard lock(mutex_);
    Exchange exchange;
    CommandRecord record;
    record.transport = transport;
    record.path = path;
    record.methodNamespace = methodNamespace;
    // The size is tested first so that the length field can be read. The length must match the
    // body exactly; otherwise the block is recorded as malformed, no reply bytes are built and no
    // fault rule counts it.
    if (block.size() < kHeaderSize || readBe32(block.data() + 4) != block.size() - kHeaderSize) {
        record.name = "malformed";
        record.fields = "bytes=" + std::to_string(block.size());
        commands_.push_back(record);
        if (listener_) listener_(record);
        return exchange;
    }
    const std::uint8_t clientId = block[0];
    const std::uint8_t opcode = block[1];
    const bool encrypted = (block[3] & 0x01) != 0;
    const auto body = block.subspan(kHeaderSize);
    record.opcode = opcode;
    record.clientId = clientId;
    record.name = nameForOpcode(opcode);

    // Fault rules: the first answer rule replaces the command; the others shape the reply.
    const FaultRule* answer = nullptr;
    bool shortReply = false, wrongReply = false, noBody = false;
    // The info id is found before the command runs, so that a rule can be limited to one kind of
    // record.
    const std::optional<std::uint8_t> infoId = addressBookInfoId(opcode, encrypted, body);
    for (std::size_t i = 0; i < config_.faults.size(); ++i) {
        const FaultRule& rule = config_.faults[i];
        // A negative opcode in a rule matches every command.
        if (rule.opcode >= 0 && rule.opcode != opcode) continue;
        // A command without a readable info id does not match a rule that names one.
        if (rule.infoId && rule.infoId != infoId) continue;
        if (rule.action == FaultAction::SessionFull && transport != Transport::Network) continue;
        // Only commands that pass the filters above are counted, and each rule has its own
        // counter.
        const std::uint32_t n = ++faultMatches_[i];
        // With after = 2 and times = 3, the matches 3, 4 and 5 fire. With times = 0, every match
        // from the third on fires.
        if (n <= rule.after || (rule.times != 0 && n > rule.after + rule.times)) continue;
        if (!record.fault.empty()) record.fault += "; ";
        record.fault += rule.text;
        switch (rule.action) {
            case FaultAction::Status:
            case FaultAction::Sense:
            case FaultAction::SessionFull:
                // Later answer rules do not replace the first, but they have been counted and
                // their text is in the record.
                if (answer == nullptr) answer = &rule;
                break;
            case FaultAction::Delay:
                // Delays from several rules add up, whereas for trickle and cut the last matching
                // rule wins.
                exchange.delayMs += rule.milliseconds;
                break;
            case FaultAction::Trickle:
                exchange.trickleBytes = rule.bytes;
                exchange.trickleMs = rule.milliseconds;
                break;
            case FaultAction::Cut:
                exchange.cutAfter = rule.bytes;
                break;
            case FaultAction::Short:
                shortReply = true;
                break;
            case FaultAction::Wrong:
                wrongReply = true;
                break;
            case FaultAction::NoPaper:
                // Unlike the reply faults, this changes lasting state: the feeder stays empty
                // until loadSheets() is called.
                sheets_ = 0;
                backSidePending_ = false;
                break;
            case FaultAction::Button:
                exchange.pressButton = true;
                break;
            case FaultAction::NoBody:
                noBody = true;
                break;
        }
    }

    Reply reply;
    if (answer != nullptr && answer->action == FaultAction::SessionFull) {
        // The session-full case leaves before any reply is built, and a cut set by another rule is
        // dropped because there is no reply to cut.
        exchange.sessionFull = true;
        exchange.sessionFullStatus = answer->httpStatus;
        exchange.cutAfter.reset();
        commands_.push_back(record);
        if (listener_) listener_(record);
        return exchange;
    }
    if (answer != nullptr && answer->action == FaultAction::Status) {
        reply.status = answer->status;
    } else if (answer != nullptr) {
        // A configured status or sense answer takes the place of execute(), so the command has no
        // effect on the reservation, the page or the address book.
        reply.sense = true;
        reply.senseKey = answer->senseKey;
        reply.senseCode = answer->senseCode;
        reply.senseQualifier = answer->senseQualifier;
    } else {
        reply = execute(clientId, opcode, encrypted, body, record);
    }
    // The command has already run, so its effects remain: a read whose body is dropped here has
    // still moved on through the block. A sense reply is not affected, since it is not built from
    // this body.
    if (noBody) reply.body.clear();

    // Taken after the command has run, so that a scan which feeds the last sheet is already
    // reflected in the bit.
    const std::uint8_t paperBit = paper() ? 1 : 0;
    if (reply.sense) {
        exchange.reply = senseReply(clientId, opcode, paperBit, reply.senseKey, reply.senseCode,
                                    reply.senseQualifier);
    } else {
        // The request's client id is echoed unless the command supplies one, as a successful
        // ReserveUnit does. The device status fills the low four bits and paper is bit 6, so a
        // page end with paper left gives 0x43.
        exchange.reply = {reply.clientId.value_or(clientId), opcode, reply.status,
                          static_cast<std::uint8_t>((reply.deviceStatus & 0x0F) | paperBit << 6)};
        appendBe32(exchange.reply, static_cast<std::uint32_t>(reply.body.size()));
        exchange.reply.insert(exchange.reply.end(), reply.body.begin(), reply.body.end());
    }
    if (shortReply) {
        // Only the body is halved. The length in the header keeps the full value, so a body of 40
        // bytes is announced as 40 but only 20 are present.
        exchange.reply.resize(kHeaderSize + (exchange.reply.size() - kHeaderSize) / 2);
    }
    if (wrongReply) {
        // Inverting all bits gives an opcode that always differs from the one requested.
        exchange.reply[1] = static_cast<std::uint8_t>(opcode ^ 0xFF);
        exchange.reply[2] = 0x01;
    }
    // A cut at 0 stands for the middle of the reply. It is worked out after the short fault, so it
    // is half of the shortened reply when both apply.
    if (exchange.cutAfter && *exchange.cutAfter == 0) {
        exchange.cutAfter = exchange.reply.size() / 2;
    }
    commands_.push_back(record);
    if (listener_) listener_(record);
    return exchange;
}

DeviceEmulator::Reply DeviceEmulator::execute(std::uint8_t clientId, std::uint8_t opcode,
                                              bool encrypted, std::span<const std::uint8_t> body,
                                              CommandRecord& record) {
    Reply reply;
    const bool needsReservation = opcode == kModeSelect || opcode == kSetWindow ||
                                  opcode == kSend || opcode == kScan ||
                                  opcode == kReadBlockHeader || opcode == kRead ||
                                  opcode == kInitialize || opcode == kReleaseUnit;
    // These commands belong to the reservation holder. Releasing when nothing is reserved succeeds
    // without doing anything; the others get a sequence error, and a wrong client id gets a
    // conflict status.
    if (needsReservation) {
        if (clientId_ == 0 && opcode == kReleaseUnit) return reply;
        if (clientId_ == 0) return Reply::withSense(4, 0x2C);  // command sequence error
        if (clientId != clientId_) {
            reply.status = kReservationConflict;
            return reply;
        }
    }
    switch (opcode) {
        case kWakeUp:
        case kTestUnitReady:
            return reply;
        case kReserveUnit:
            return reserveUnit(encrypted, body, record);
        case kInquiry: {
            reply.body.assign(96, 0);
            reply.body[0] = 0x06;  // scanner device
            reply.body[4] = 91;    // additional length
            std::memcpy(reply.body.data() + 8, "KORVALEN", 8);
            // When a product namespace is configured, a network request made under a different one
            // gets an inquiry without the product name. USB requests get the name in any case.
            const bool named = config_.productNamespace.empty() ||
                               record.transport != Transport::Network ||
                               record.methodNamespace == config_.productNamespace;
            const std::string name = named ? config_.productName : std::string();
            std::memcpy(reply.body.data() + 16, name.data(),
                        std::min<std::size_t>(16, name.size()));
            std::memcpy(reply.body.data() + 32, "1.00", 4);
            // The long name field is filled with the padding byte first, then overwritten by the
            // name, so a short name ends in padding. The 16-byte field at offset 16 is padded with
            // zeros instead.
            std::memset(reply.body.data() + 40, config_.productPadding, 32);
            std::memcpy(reply.body.data() + 40, name.data(),
                        std::min<std::size_t>(32, name.size()));
            // A configured length may cut the reply short or extend it with zeros; the
            // additional-length byte set above does not change.
            if (config_.inquiryLength) reply.body.resize(*config_.inquiryLength, 0);
            return reply;
        }
        case kModeSelect:
            return modeSelect(body, record);
        case kModeSense:
            return modeSense(body, record);
        case kSetWindow:
            return setWindow(body, record);
        case kSend:
            record.fields = "bytes=" + std::to_string(body.size());
            // The data must be exactly 768 bytes. It is measured but not stored, so it does not
            // alter later pages.
            if (body.size() != 768) return Reply::withSense(4, 0x1A);
            return reply;
        case kScan:
            return scan(record);
        case kReadBlockHeader:
            return readBlockHeader(record);
        case kRead:
            return read(body, record);
        case kInitialize:
            if (body.size() != 4) return Reply::withSense(4, 0x1A);
            if (body[0] != 0x00 && body[0] != 0x80) return Reply::withSense(4, 0x24);
            record.fields = body[0] == 0x80 ? "cancel" : "normal";
            endPage();
            // Both forms drop the current page, but only a cancel forgets a waiting back side.
            // After a normal initialise, the next feeder scan still delivers the back of the same
            // sheet.
            if (body[0] == 0x80) backSidePending_ = false;
            return reply;
        case kReleaseUnit:
            // The measure unit, scan mode and duplex choice are not reset here or in
            // reserveUnit(), so the next client starts with them until it selects its own.
            clientId_ = 0;
            endPage();
            windowSet_ = false;
            backSidePending_ = false;
            return reply;
        case kGetPAB:
        case kSetPAB:
        case kPabDownload:
        case kPabUpload:
            // The refusal check looks only at the opcode, the request path and the device state,
            // so a refused command is turned away before its body is deciphered here.
            if (const auto refused = addressBookRefusal(opcode, record)) {
                reply.status = *refused;
                return reply;
            }
            return addressBookCommand(opcode, encrypted, body, record);
        default:
            return Reply::withSense(4, 0x20);  // invalid command operation code
    }
}

DeviceEmulator::Reply DeviceEmulator::reserveUnit(bool encrypted,
                                                  std::span<const std::uint8_t> body,
                                                  CommandRecord& record) {
    Reply reply;
    // The body must be enciphered and 272 bytes long, which is 34 cipher blocks. The last field
    // read below ends at 140 + 127 = 267, inside that size.
    if (!encrypted || body.size() != 272) return Reply::withSense(4, 0x1A);
    const auto plain = deviceCipher(body, config_.key, kBfModeDecrypt);
    if (!plain) return Reply::withSense(4, 0x26);
    const std::string password = fieldText(*plain, 140, 127);
    // The text fields are 34 bytes apart and read up to 32 bytes each. The password itself is left
    // out of the record; only a mismatch is noted.
    record.fields = "type=" + std::to_string((*plain)[0] >> 4) +
                    " codeset=" + fieldText(*plain, 4, 32) + " host=" + fieldText(*plain, 38, 32) +
                    " user=" + fieldText(*plain, 72, 32) + " group=" + fieldText(*plain, 106, 32);
    // An existing reservation is reported before the password is looked at, and it also blocks a
    // second reservation by the same host.
    if (clientId_ != 0) {
        reply.status = kReservationConflict;
        return reply;
    }
    // The field yields at most 127 characters, so a longer configured password is compared by its
    // first 127.
    if (!config_.scanPassword.empty() && password != config_.scanPassword.substr(0, 127)) {
        record.fields += " password=wrong";
        reply.status = kScanAuthError;
        return reply;
    }
    clientId_ = nextClientId_;
    nextClientId_ = static_cast<std::uint8_t>(nextClientId_ + 1);
    // Client id 0 means that nobody holds the device, so the counter goes from 255 to 1.
    if (nextClientId_ == 0) nextClientId_ = 1;
    endPage();
    windowSet_ = false;
    // Handing the id over here puts it in the reply header, where the host learns which id to use
    // in later commands.
    reply.clientId = clientId_;
    return reply;
}

DeviceEmulator::Reply DeviceEmulator::modeSelect(std::span<const std::uint8_t> body,
                                                 CommandRecord& record) {
    Reply reply;
    // Both pages read up to byte 5, so six bytes are the least that can be parsed.
    if (body.size() < 6) return Reply::withSense(4, 0x1A);
    const std::uint8_t page = body[0] & 0x3F;
    if (page == 0x03) {
        const std::uint8_t unit = body[2];
        const std::uint16_t divisor = readBe16(body.data() + 4);
        record.fields =
            "page=0x03 unit=" + std::to_string(unit) + " divisor=" + std::to_string(divisor);
        // Only two pairs are accepted: unit 1 with divisor 1200 and unit 0 with divisor 254. The
        // host should select the unit before SetWindow, as areas are checked, and later turned
        // into pixels, with the divisor in force at that moment.
        if (!((unit == 1 && divisor == 1200) || (unit == 0 && divisor == 254))) {
            return Reply::withSense(4, 0x26);
        }
        basicUnit_ = unit;
        divisor_ = divisor;
        return reply;
    }
    if (page == 0x20) {
        // The mode is in the top two bits: 0x40 gives 1, the feeder, and 0x00 gives the flatbed.
        // Modes 2 and 3 are refused.
        const std::uint8_t mode = body[2] >> 6;
        const bool duplex = (body[5] & 0x80) != 0;
        record.fields =
            "page=0x20 mode=" + std::to_string(mode) + " duplex=" + std::to_string(duplex ? 1 : 0);
        // Duplex is possible only with the feeder, so a request for both flatbed and duplex fails
        // even on a duplex model.
        if (mode > 1 || (mode == 1 && !config_.hasFeeder) ||
            (duplex && (mode != 1 || !config_.duplex))) {
            return Reply::withSense(4, 0x26);
        }
        scanMode_ = mode;
        duplexSelected_ = duplex;
        return reply;
    }
    record.fields = "page=" + hex(page);
    return Reply::withSense(4, 0x26);
}

Bytes DeviceEmulator::subDevicesPage() const {
    Bytes page(56, 0);
    page[0] = 0x20;
    page[1] = 0x26;
    // The page mixes selected and available features: the mode in bits 6 and 7 and the feeder's
    // presence in bit 0 here, then in byte 5 the duplex choice in bit 7, the duplex ability in bit
    // 4 and the back-side direction in bits 2 and 3.
    page[2] = static_cast<std::uint8_t>(scanMode_ << 6 | (config_.hasFeeder ? 1 : 0));
    page[5] = static_cast<std::uint8_t>((duplexSelected_ ? 0x80 : 0) | (config_.duplex ? 0x10 : 0) |
                                        (config_.backSideDirection & 3) << 2);
    const std::uint16_t sizes[8] = {
        config_.flatbedMin[0], config_.flatbedMax[0], config_.flatbedMin[1], config_.flatbedMax[1],
        config_.feederMin[0],  config_.feederMax[0],  config_.feederMin[1],  config_.feederMax[1]};
    for (int i = 0; i < 8; ++i) {
        // Sizes are configured in units of 1/1200 and reported in the selected unit: 10200 stays
        // 10200 with divisor 1200 and becomes 10200 * 254 / 1200 = 2159 with divisor 254.
        const std::uint32_t v = std::uint32_t{sizes[i]} * divisor_ / 1200;
        page[8 + 2 * i] = static_cast<std::uint8_t>(v >> 8);
        page[9 + 2 * i] = static_cast<std::uint8_t>(v);
    }
    page[45] = config_.formats & 0x07;
    return page;
}

DeviceEmulator::Reply DeviceEmulator::modeSense(std::span<const std::uint8_t> body,
                                                CommandRecord& record) {
    Reply reply;
    if (body.size() != 4) return Reply::withSense(4, 0x1A);
    record.fields = "page=" + hex(body[0]);
    switch (body[0]) {
        case 0x03:
            reply.body = {0x03,
                          0x06,
                          basicUnit_,
                          0,
                          static_cast<std::uint8_t>(divisor_ >> 8),
                          static_cast<std::uint8_t>(divisor_),
                          0,
                          0};
            break;
        case 0x20:
            reply.body = subDevicesPage();
            break;
        case 0x21:
            reply.body = config_.settingPage;
            break;
        case 0x22:
            reply.body = config_.extendedPage;
            break;
        default:
            return Reply::withSense(4, 0x24);
    }
    return reply;
}

DeviceEmulator::Reply DeviceEmulator::setWindow(std::span<const std::uint8_t> body,
                                                CommandRecord& record) {
    Reply reply;
    // Every refusal also withdraws the previous window, so a scan after a failed SetWindow gets a
    // sequence error and does not use old settings.
    auto invalid = [&](std::uint8_t code) {
        windowSet_ = false;
        return Reply::withSense(4, code);
    };
    if (body.size() != 48) return invalid(0x1A);
    const std::uint16_t resX = readBe16(body.data() + 2), resY = readBe16(body.data() + 4);
    std::uint32_t area[4];
    std::uint32_t imageArea[4];
    for (int i = 0; i < 4; ++i) {
        // Each area is four values: x, y, width and height. The transfer area decides how many
        // pixels are sent; the image area is the part of it that lies on the glass.
        area[i] = readBe32(body.data() + 8 + 4 * i);
        imageArea[i] = readBe32(body.data() + 32 + 4 * i);
    }
    const std::uint8_t composition = body[26];
    record.fields = "res=" + std::to_string(resX) + "x" + std::to_string(resY) +
                    " area=" + std::to_string(area[0]) + "," + std::to_string(area[1]) + "," +
                    std::to_string(area[2]) + "," + std::to_string(area[3]) +
                    " comp=" + hex(composition);
    // The configured formats are bits: 1 for raw, 2 for Vell and 4 for JPEG.
    const bool supported = (isRaw(composition) && (config_.formats & 1)) ||
                           (isVell(composition) && (config_.formats & 2)) ||
                           (isJpeg(composition) && (config_.formats & 4));
    // The lower bound of 50 also keeps the resolution from being zero, which fitsThePlaten()
    // relies on when it divides by it.
    if (!supported || resX < 50 || resX > 1200 || resY < 50 || resY > 1200) return invalid(0x26);
    if (!fitsThePlaten(area, imageArea, resX)) return invalid(0x26);
    // A width of 10200 at resolution 300 and divisor 1200 gives 2550 pixels. The 64-bit type keeps
    // the product from overflowing.
    const std::uint64_t width = std::uint64_t{area[2]} * resX / divisor_;
    const std::uint64_t height = std::uint64_t{area[3]} * resY / divisor_;
    const std::uint64_t channels = isGrey(composition) ? 1 : 3;
    // A small area can round down to no pixels at all, so the pixel counts are tested and not just
    // the units.
    if (width == 0 || height == 0 || width * height * channels > kMaxPageBytes) {
        return invalid(0x26);
    }
    // The settings are stored only after all checks have passed, and scan() works from these
    // stored values.
    resolution_[0] = resX;
    resolution_[1] = resY;
    std::copy(area, area + 4, transferArea_);
    imageWidth_ = imageArea[2];
    composition_ = composition;
    windowSet_ = true;
    return reply;
}

// The image area must lie on the glass. The transfer width is the image width rounded up to
// the transfer-width base, so the transfer area may run past the edge by less than one base;
// those columns come as padding.
bool DeviceEmulator::fitsThePlaten(const std::uint32_t (&transfer)[4],
                                   const std::uint32_t (&image)[4],
                                   std::uint16_t resolutionX) const {
    const std::uint16_t* maxSize = scanMode_ == 1 ? config_.feederMax : config_.flatbedMax;
    // At resolution 300 and divisor 1200 the slack is 31 * 1200 / 300 = 124 units. With divisor
    // 254 the base is 1, so the slack is 0.
    const std::uint64_t unitsPerBase =
        std::uint64_t{transferWidthBase(basicUnit_, divisor_) - 1} * divisor_ / resolutionX;
    for (int axis = 0; axis < 2; ++axis) {
        const std::uint64_t limit = std::uint64_t{maxSize[axis]} * divisor_ / 1200;
        const std::uint64_t transferLimit = axis == 0 ? limit + unitsPerBase : limit;
        // The sums are made in 64 bits; in 32 bits a large offset plus a width could wrap to a
        // small number and pass.
        if (image[2 + axis] == 0 || std::uint64_t{image[axis]} + image[2 + axis] > limit ||
            transfer[2 + axis] == 0 ||
            std::uint64_t{transfer[axis]} + transfer[2 + axis] > transferLimit) {
            return false;
        }
    }
    return true;
}

// Columns of the transfer area past the image area are white, as the device sends them.
void DeviceEmulator::padPastTheImage(Bytes& rows, const PageGeometry& geometry) const {
    // An image 10200 units wide at resolution 300 covers 2550 columns. If the transfer area gives
    // 2560, the multiple of 32 above that, the last 10 columns of each row turn white.
    const auto imageColumns =
        static_cast<std::uint32_t>(std::uint64_t{imageWidth_} * resolution_[0] / divisor_);
    // Without this return, an image as wide as the page or wider would make the fill start at or
    // past the row's end.
    if (imageColumns >= geometry.width) return;
    const std::size_t stride = geometry.bytesPerRow();
    const std::size_t from = std::size_t{imageColumns} * geometry.channels;
    for (std::size_t row = 0; row + stride <= rows.size(); row += stride) {
        std::fill(rows.begin() + static_cast<std::ptrdiff_t>(row + from),
                  rows.begin() + static_cast<std::ptrdiff_t>(row + stride), 0xFF);
    }
}

// Produces a whole page at once: picks the side, works out the size from the stored window,
// renders the rows and queues them encoded in blocks_. The host then fetches them through
// readBlockHeader() and read().
DeviceEmulator::Reply DeviceEmulator::scan(CommandRecord& record) {
    Reply reply;
    if (!windowSet_) return Reply::withSense(4, 0x2C);
    std::string side = "flatbed";
    if (scanMode_ == 1) {
        // A waiting back side goes before the next sheet, so two duplex sheets come out as front,
        // back, front, back. The sheet is counted off at its front, so the last back side is still
        // delivered with sheets_ at 0.
        if (backSidePending_) {
            backSidePending_ = false;
            side = "back";
        } else if (sheets_ > 0) {
            --sheets_;
            backSidePending_ = duplexSelected_;
            side = "front";
        } else {
            return Reply::withSense(2, 0x3A);  // medium not present
        }
    }
    PageGeometry geometry;
    geometry.width =
        static_cast<std::uint32_t>(std::uint64_t{transferArea_[2]} * resolution_[0] / divisor_);
    geometry.height =
        static_cast<std::uint32_t>(std::uint64_t{transferArea_[3]} * resolution_[1] / divisor_);
    geometry.channels = isGrey(composition_) ? 1 : 3;
    geometry.originX =
        static_cast<std::uint32_t>(std::uint64_t{transferArea_[0]} * resolution_[0] / divisor_);
    geometry.originY =
        static_cast<std::uint32_t>(std::uint64_t{transferArea_[1]} * resolution_[1] / divisor_);
    geometry.blackAndWhite = composition_ == 0x43;
    // Counted before rendering, so the first page is number 1. A page that later fails to encode
    // has still used up its number and its sheet.
    ++pages_;
    record.fields = "page=" + std::to_string(pages_) + " side=" + side +
                    " size=" + std::to_string(geometry.width) + "x" +
                    std::to_string(geometry.height);
    Bytes rows = config_.image.render(geometry, pages_);
    padPastTheImage(rows, geometry);
    endPage();
    const std::size_t stride = geometry.bytesPerRow();
    if (isJpeg(composition_)) {
        // The configured change makes the JPEG's dimensions differ from those the window asked
        // for. Signed 64-bit sums allow a negative change, and a result of zero or less is
        // answered with a sense reply.
        if (config_.jpegSizeChange[0] != 0 || config_.jpegSizeChange[1] != 0) {
            const std::int64_t width = std::int64_t{geometry.width} + config_.jpegSizeChange[0];
            const std::int64_t height = std::int64_t{geometry.height} + config_.jpegSizeChange[1];
            if (width <= 0 || height <= 0) return Reply::withSense(3, 0x00);
            geometry.width = static_cast<std::uint32_t>(width);
            geometry.height = static_cast<std::uint32_t>(height);
            rows = config_.image.render(geometry, pages_);
            padPastTheImage(rows, geometry);
        }
        auto jpeg = encodeJpeg(rows, geometry.width, geometry.height, geometry.channels,
                               config_.jpegQuality);
        if (!jpeg) return Reply::withSense(3, 0x00);
        // A JPEG page is always one block, whatever blockRows says. The original size is the byte
        // count of the uncompressed rows.
        blocks_.push_back(
            {composition_, static_cast<std::uint32_t>(rows.size()), std::move(*jpeg)});
        return reply;
    }
    // With blockRows at 0 the page is one block. With 1024 rows per block, a page of 3300 rows
    // becomes blocks of 1024, 1024, 1024 and 228.
    const std::uint32_t blockRows =
        config_.blockRows == 0 ? geometry.height : std::min(config_.blockRows, geometry.height);
    for (std::uint32_t y = 0; y < geometry.height; y += blockRows) {
        const std::uint32_t n = std::min(blockRows, geometry.height - y);
        const auto part = std::span(rows).subspan(y * stride, n * stride);
        Block block{composition_, static_cast<std::uint32_t>(part.size()), {}};
        if (isVell(composition_)) {
            auto stream = encodeVell(part, geometry.width, n, geometry.channels);
            if (!stream) {
                // Blocks queued before the failure are dropped, so the host cannot read part of a
                // page whose scan was refused.
                endPage();
                return Reply::withSense(3, 0x00);
            }
            block.data = std::move(*stream);
        } else {
            block.data.assign(part.begin(), part.end());
        }
        blocks_.push_back(std::move(block));
    }
    return reply;
}

DeviceEmulator::Reply DeviceEmulator::readBlockHeader(CommandRecord& record) {
    Reply reply;
    if (nextBlock_ >= blocks_.size()) return Reply::withSense(4, 0x2C);
    // Opening the next block abandons whatever was unread in the previous one.
    openBlock_ = nextBlock_++;
    blockOffset_ = 0;
    const Block& block = blocks_[*openBlock_];
    // When the size is configured as unknown, the header says 0 and the host has to follow the
    // status of each read to find the block's end.
    const std::uint32_t compressed =
        config_.blockSizeKnown ? static_cast<std::uint32_t>(block.data.size()) : 0;
    reply.body = {block.composition, 0, 0, 0};
    appendBe32(reply.body, block.originalSize);
    appendBe32(reply.body, compressed);
    record.fields = "block=" + std::to_string(*openBlock_) + " comp=" + hex(block.composition) +
                    " original=" + std::to_string(block.originalSize) +
                    " compressed=" + std::to_string(compressed);
    return reply;
}

DeviceEmulator::Reply DeviceEmulator::read(std::span<const std::uint8_t> body,
                                           CommandRecord& record) {
    Reply reply;
    if (body.size() != 4) return Reply::withSense(4, 0x1A);
    const std::uint32_t size = readBe32(body.data());
    record.fields = "size=" + std::to_string(size);
    if (size == 0 || size > kMaxRead) return Reply::withSense(4, 0x24);
    if (!openBlock_) return Reply::withSense(4, 0x2C);
    const Block& block = blocks_[*openBlock_];
    // A block of 600000 bytes read with the maximum size of 262144 comes as 262144, 262144 and
    // 75712 bytes; the first two replies say that more follows.
    const std::size_t n = std::min<std::size_t>(size, block.data.size() - blockOffset_);
    reply.body.assign(block.data.begin() + static_cast<std::ptrdiff_t>(blockOffset_),
                      block.data.begin() + static_cast<std::ptrdiff_t>(blockOffset_ + n));
    blockOffset_ += n;
    if (blockOffset_ < block.data.size()) {
        reply.deviceStatus = kDataMore;
    } else if (nextBlock_ < blocks_.size()) {
        reply.deviceStatus = kDataBlockEnd;
        openBlock_.reset();
    } else {
        reply.deviceStatus = kDataPageEnd;
        // This destroys the block that the local reference points at, so its bytes must already be
        // in the reply and the reference must not be used afterwards.
        endPage();
    }
    return reply;
}

DeviceEmulator::Reply DeviceEmulator::addressBookCommand(std::uint8_t opcode, bool encrypted,
                                                         std::span<const std::uint8_t> body,
                                                         CommandRecord& record) {
    Reply reply;
    // The status starts as a refusal, so each early return below rejects the request unless
    // another status has been set.
    reply.status = kPabIllegalRequest;
    // A body sent without the cipher is the bare block of the IsPlov family: no length prefix,
    // no padding, and a reply in the same form.
    const bool bare = !encrypted;
    std::optional<Bytes> plain;
    if (bare) {
        plain = Bytes(body.begin(), body.end());
    } else {
        if (body.empty() || body.size() % 8 != 0) return reply;
        plain = deviceCipher(body, config_.key, kBfModeDecrypt);
        // At least the 4 length bytes must be present; otherwise the read and the subtraction
        // below would run past the data.
        if (!plain || plain->size() < 4) return reply;
    }
    const std::size_t prefix = bare ? 0 : 4;
    const std::uint32_t length =
        bare ? static_cast<std::uint32_t>(plain->size()) : readBe32(plain->data());
    // The smallest block is a 14-byte header 1. The length may be less than the data that follows,
    // since the cipher's zero padding comes after the block.
    if (length < 14 || length > plain->size() - prefix) return reply;
    const auto block = std::span(*plain).subspan(prefix, length);

    const std::uint16_t sections = readBe16(block.data());
    std::uint8_t passwordBytes[4];
    std::memcpy(passwordBytes, block.data() + 6, 4);
    // With this option the four password bytes are passed through QtrEncrypt in place, and the
    // result is what all later comparisons see.
    if (config_.h1Encoded) {
        std::int32_t outLength = 0;
        QtrEncrypt(passwordBytes, 4, passwordBytes, &outLength, 4);
    }
    std::optional<std::uint32_t> password = readBe32(passwordBytes);
    record.fields = "check=" + std::to_string(block[5]);
    const bool bulk = opcode == kPabDownload || opcode == kPabUpload;
    if (bulk && *password == kEmptyBulkPasscode) {
        // An empty password differs from any configured one, so it is accepted only where no
        // password is demanded.
        password.reset();
        record.fields += " passcode=empty";
    }
    if (config_.abookPassword && password != config_.abookPassword) {
        record.fields += " password=wrong";
        reply.status = kPabAuthError;
        return reply;
    }
    if (!lockAdmits(block[5], password)) {
        record.fields += " password=wrong";
        reply.status = kPabAuthError;
        return reply;
    }
    // The checksum is tested after the passwords, so a request that fails both is answered with
    // the authentication error.
    if (block[3] == 1 && readBe32(block.data() + 10) != wordChecksum(block.subspan(14))) {
        reply.status = kPabChecksumError;
        return reply;
    }
    // Finishes a reply block: adds the checksum, then either sends it bare or puts a 4-byte length
    // in front and enciphers it. A block of 30 bytes becomes 34 and is padded to 40; the length
    // tells the receiver where the padding starts.
    const auto encryptReply = [&](Bytes replyBlock) {
        sealChecksum(replyBlock);
        if (bare) {
            reply.body = std::move(replyBlock);
            reply.status = kPabOk;
            return;
        }
        Bytes plainReply;
        appendBe32(plainReply, static_cast<std::uint32_t>(replyBlock.size()));
        plainReply.insert(plainReply.end(), replyBlock.begin(), replyBlock.end());
        auto sealed = deviceCipher(plainReply, config_.key, kBfModeEncrypt);
        if (sealed) reply.body = std::move(*sealed);
        reply.status = sealed ? kPabOk : kPabIllegalRequest;
    };
    // Version-0 replies: a 10-byte header 1 without checksum fields.
    const bool version0 = config_.pabVersion == 0;
    const auto header1 = [&](std::uint16_t count, std::uint8_t version) {
        Bytes out;
        appendBe16(out, count);
        out.push_back(version0 ? 0 : version);
        // The count and version take 3 bytes, so this makes 10 bytes for version 0 and 14
        // otherwise.
        out.insert(out.end(), version0 ? 7 : 11, 0);
        return out;
    };

    if (opcode == kGetPAB) {
        if (block.size() < 20) return reply;
        const std::uint8_t type = block[14], id = block[15];
        const std::uint16_t start = readBe16(block.data() + 16);
        const std::uint16_t count = readBe16(block.data() + 18);
        record.fields += " type=" + std::to_string(type) + " id=" + std::to_string(id) +
                         " start=" + std::to_string(start) + " count=" + std::to_string(count);
        if (id >= AddressBookStore::kKinds || type > 1) return reply;
        Bytes out = header1(1, block[2]);
        // Type 0 asks for the limit and the number of stored entries; type 1 asks for the records
        // themselves.
        if (type == 0) {
            out.insert(out.end(), {0, id, 0, 0, 0, 0});
            appendBe16(out, book_.limit(id));
            appendBe16(out, static_cast<std::uint16_t>(book_.records(id).size()));
        } else {
            const auto records = book_.range(id, start, count);
            out.insert(out.end(), {1, id});
            appendBe16(out, start);
            // The count is that of the records found, which can be lower than requested when
            // numbers in the range are unused.
            appendBe16(out, static_cast<std::uint16_t>(records.size()));
            for (const auto& r : records) {
                // Version 0 has no flag bytes in a fax entry and two lock bytes.
                const std::size_t kept = !version0 ? r.size()
                                         : id == kFaxNumberInfoId
                                             ? std::min<std::size_t>(r.size(), 88)
                                         : id == kLockInfoId ? std::min<std::size_t>(r.size(), 2)
                                                             : r.size();
                out.insert(out.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(kept));
            }
        }
        encryptReply(out);
        return reply;
    }
    if (opcode == kSetPAB) {
        // One section: SetPAB; two (delete list, then records): DelAndSetPAB.
        std::size_t pos = 14;
        std::vector<std::uint16_t> numbers;
        std::optional<std::uint8_t> deleteId;
        // One section of deletions alone: the entries go, nothing is written.
        const bool deleteOnly = sections == 1 && block.size() - pos >= 6 && block[pos] == 2;
        if (sections == 2 || deleteOnly) {
            if (sections == 2) record.name = "DelAndSetPAB";
            if (block.size() - pos < 6 || block[pos] != 2) return reply;
            deleteId = block[pos + 1];
            const std::uint16_t count = readBe16(block.data() + pos + 4);
            pos += 6;
            // The numbers take two bytes each, and all of them must be present before the first is
            // read.
            if (block.size() - pos < 2u * count) return reply;
            for (std::uint16_t i = 0; i < count; ++i) {
                numbers.push_back(readBe16(block.data() + pos + 2 * i));
            }
            pos += 2u * count;
            record.fields += " delete=" + std::to_string(count);
        } else if (sections != 1) {
            return reply;
        }
        if (deleteOnly) {
            record.fields += " type=2 id=" + std::to_string(*deleteId);
            // The kind must be one that images carry, which excludes the lock record, and nothing
            // may follow the list.
            if (*deleteId >= AddressBookStore::kImageKinds || pos != block.size()) return reply;
            reply.status = book_.removeAndPut(*deleteId, numbers, {});
            if (reply.status == kPabOk) saveBook();
            return reply;
        }
        if (block.size() - pos < 6 || block[pos] != 1) return reply;
        const std::uint8_t id = block[pos + 1];
        const std::uint16_t count = readBe16(block.data() + pos + 4);
        pos += 6;
        record.fields += " type=1 id=" + std::to_string(id) +
                         " start=" + std::to_string(readBe16(block.data() + pos - 4)) +
                         " count=" + std::to_string(count);
        // A deletion and a write in one request must concern the same kind, because the store
        // applies both to one list.
        if (id >= AddressBookStore::kImageKinds || (deleteId && *deleteId != id)) return reply;
        std::size_t used = 0;
        const auto records = AddressBookStore::splitRecords(id, count, block.subspan(pos), &used);
        // The records must fill the block to its last byte, so a count that does not match the
        // data is refused.
        if (!records || pos + used != block.size()) return reply;
        // Passing both lists in one call means that refused records also leave the deletions
        // undone.
        reply.status = book_.removeAndPut(id, numbers, *records);
        if (reply.status == kPabOk) saveBook();
        return reply;
    }
    if (opcode == kPabDownload) {
        record.fields += " version=" + std::to_string(block[2]);
        encryptReply(book_.image());
        return reply;
    }
    // PabUpload: header 1 and the sections are the bulk image.
    record.fields += " sections=" + std::to_string(sections);
    // The whole block is handed over, header included, since loadImage() parses the same layout.
    // Other replies of this kind carry a body; this one has only a status.
    reply.status = book_.loadImage(block);
    if (reply.status == kPabOk) saveBook();
    return reply;
}

std::optional<std::uint8_t> DeviceEmulator::addressBookRefusal(std::uint8_t opcode,
                                                               const CommandRecord& record) const {
    if (config_.strictAbookPath && record.transport == Transport::Network &&
        record.path != "aio-svc/abook") {
        return kPabIllegalRequest;
    }
    if (config_.pabContention) {
        // A page still waiting to be read is tested before the bare reservation, because such a
        // page normally exists within one and the second test would hide it.
        if (!blocks_.empty() || openBlock_) return kDeviceBusy;
        if (clientId_ != 0) return kPabBusy;
    }
    const bool writes = opcode == kSetPAB || opcode == kPabUpload;
    // A reserved fax job blocks writing only; reading the book still works.
    if (config_.faxJobReserved && writes) return kPabDataInUse;
    return std::nullopt;
}

std::optional<std::uint8_t> DeviceEmulator::addressBookInfoId(
    std::uint8_t opcode, bool encrypted, std::span<const std::uint8_t> body) const {
    const bool addressBook =
        opcode == kGetPAB || opcode == kSetPAB || opcode == kPabDownload || opcode == kPabUpload;
    if (!addressBook) return std::nullopt;
    // A bare body has no length prefix, so the id is directly at byte 15: the 14-byte header 1,
    // the type, then the id.
    if (!encrypted) return body.size() >= 20 ? std::optional<std::uint8_t>(body[15]) : std::nullopt;
    // From here the steps follow the unpacking in addressBookCommand(). Data that cannot be
    // unpacked gives no id, and the refusal itself is left to that method.
    if (body.empty() || body.size() % 8 != 0) return std::nullopt;
    const auto plain = deviceCipher(body, config_.key, kBfModeDecrypt);
    if (!plain || plain->size() < 4) return std::nullopt;
    const std::uint32_t length = readBe32(plain->data());
    // The first header 2 follows the 4 length bytes and the 14-byte header 1.
    if (length < 20 || length > plain->size() - 4) return std::nullopt;
    return (*plain)[4 + 15];
}

// A password is demanded only when three things meet: the request's check value is 1 or 2, the
// matching byte of the configured lock record is set, and a password is configured for it. Any
// other combination is admitted.
bool DeviceEmulator::lockAdmits(std::uint8_t securityCheck,
                                std::optional<std::uint32_t> password) const {
    const auto locked = [&](std::size_t flag) {
        return config_.lockInfo.size() > flag && config_.lockInfo[flag] != 0;
    };
    if (securityCheck == 1 && locked(0) && config_.adminPassword)
        return password == config_.adminPassword;
    if (securityCheck == 2 && locked(1) && config_.faxPassword)
        return password == config_.faxPassword;
    return true;
}

void DeviceEmulator::sealChecksum(Bytes& replyBlock) const {
    // Version 0 has a 10-byte header without checksum fields, so writing the sum there would
    // overwrite the reply's data.
    if (config_.pabChecksum == ReplyChecksum::None || config_.pabVersion == 0) return;
    if (replyBlock.size() < 14) return;
    std::uint32_t sum = wordChecksum(std::span(replyBlock).subspan(14));
    // Adding 1 gives a sum that is certain to differ from the right one.
    if (config_.pabChecksum == ReplyChecksum::Wrong) sum += 1;
    replyBlock[3] = 1;
    // The shifts 24, 16, 8 and 0 store the sum with its highest byte first, as readBe32() expects.
    for (int i = 0; i < 4; ++i) replyBlock[10 + i] = static_cast<std::uint8_t>(sum >> (24 - 8 * i));
}

// nextBlock_ and openBlock_ are positions in blocks_, so they must be reset together with it. The
// window, the sheets and the waiting back side are left alone.
void DeviceEmulator::endPage() {
    blocks_.clear();
    nextBlock_ = 0;
    openBlock_.reset();
    blockOffset_ = 0;
}

void DeviceEmulator::saveBook() {
    // Without a file name the book lives in memory only.
    if (config_.abookFile.empty()) return;
    std::string error;
    // A failed save is printed but does not reach the host: the command keeps its success status
    // and the change stays in memory.
    if (!book_.saveFile(config_.abookFile, &error)) {
        std::fprintf(stderr, "device-emulator: %s\n", error.c_str());
    }
}

std::vector<CommandRecord> DeviceEmulator::commands() const {
    std::lock_guard lock(mutex_);
    // A copy is returned, so the caller can go through it while further commands are being
    // recorded.
    return commands_;
}

std::string DeviceEmulator::commandSequence() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& c : commands_) {
        if (!out.empty()) out += ' ';
        out += c.name;
    }
    return out;
}

void DeviceEmulator::clearCommands() {
    std::lock_guard lock(mutex_);
    commands_.clear();
}

void DeviceEmulator::setCommandListener(std::function<void(const CommandRecord&)> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

AddressBookStore DeviceEmulator::addressBook() const {
    std::lock_guard lock(mutex_);
    return book_;
}

void DeviceEmulator::setAddressBook(const AddressBookStore& book) {
    std::lock_guard lock(mutex_);
    // The limits are copied along with the records, so they replace those set from the
    // configuration. The file is not written until the next successful change by a command.
    book_ = book;
}

bool DeviceEmulator::reserved() const {
    std::lock_guard lock(mutex_);
    return clientId_ != 0;
}

std::uint32_t DeviceEmulator::pagesScanned() const {
    std::lock_guard lock(mutex_);
    return pages_;
}

std::uint32_t DeviceEmulator::sheetsLeft() const {
    std::lock_guard lock(mutex_);
    return sheets_;
}

void DeviceEmulator::loadSheets(std::uint32_t sheets) {
    std::lock_guard lock(mutex_);
    sheets_ = sheets;
    // A new stack also drops the waiting back side of an old sheet, so the next feeder scan starts
    // with a front.
    backSidePending_ = false;
}

}  // namespace device_emulator
