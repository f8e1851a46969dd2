// The device side of the scanner command protocol: takes one command block as the host sends
// it (8-byte header and body) and answers the reply block, playing reservation, scan set-up,
// page transfer in raw, VELL or JPEG form, the feeder and the address book. Transports (the
// loopback HTTP server, the USB double) carry the blocks; fault rules change the answers.
//
// Thread-safe: one command at a time, whichever transport it came from.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/device-emulator/AddressBookStore.h"
#include "tools/device-emulator/EmulatorModel.h"
#include "tools/device-emulator/FaultRules.h"
#include "tools/device-emulator/PageImage.h"

namespace device_emulator {

enum class Transport { Network, Usb };

// Which command key of the model the device uses; the choices of the host's model flags.
enum class KeyChoice { Default, I, K };

// The device's key bytes for a choice, kept apart from the host's key choice.
std::span<const std::uint8_t> commandKey(KeyChoice key);

// The checksum of address-book replies: none (flag 0), the right one, or one that is off by 1.
enum class ReplyChecksum { None, Right, Wrong };

struct EmulatorConfig {
    std::string scanPassword;  // ReserveUnit must carry it; empty: any password
    KeyChoice key = KeyChoice::Default;
    std::optional<std::uint32_t> abookPassword;  // address-book commands must carry it
    bool h1Encoded = false;                      // the header-1 password arrives scrambled
    std::string productName = emulatedModel().modelName;
    char productPadding = 0;                   // fills the Inquiry name field after the name
    std::optional<std::size_t> inquiryLength;  // Inquiry body length; none: 96 bytes

    ImageSource image;
    std::uint32_t sheets = 1;     // sheets in the feeder
    std::uint32_t blockRows = 0;  // rows per raw or VELL block; 0: one block per page
    bool blockSizeKnown = true;   // ReadBlockHeader gives the compressed size
    std::uint8_t formats = 0x07;  // supported transfer forms: 1 raw, 2 VELL, 4 JPEG
    int jpegQuality = 85;
    // JPEG pages this many pixels wider and taller (negative: smaller) than the window.
    std::int32_t jpegSizeChange[2] = {0, 0};

    // Sizes in 1/1200 inch; the sub-devices page gives them in the selected measure unit.
    std::uint16_t flatbedMin[2] = {emulatedModel().flatbedMin[0], emulatedModel().flatbedMin[1]};
    std::uint16_t flatbedMax[2] = {emulatedModel().flatbedMax[0], emulatedModel().flatbedMax[1]};
    std::uint16_t feederMin[2] = {emulatedModel().feederMin[0], emulatedModel().feederMin[1]};
    std::uint16_t feederMax[2] = {emulatedModel().feederMax[0], emulatedModel().feederMax[1]};
    bool hasFeeder = true;
    bool duplex = true;
    std::uint8_t backSideDirection = 0;  // 0 to 3

    Bytes settingPage;              // ModeSense 0x21 body; empty: the built-in page
    Bytes extendedPage;             // ModeSense 0x22 body; empty: the built-in page
    Bytes lockInfo = {0, 0, 0, 0};  // address-book info id 7
    // The lock model: with security check 1 a locked administrator lock (lockInfo byte 0)
    // needs the administrator password, with 2 a locked fax lock (byte 1) the fax password;
    // security check 0 or an open lock needs none. Bulk transfers carry an empty passcode as
    // 0xFFFFFFFF, which no configured password matches.
    std::optional<std::uint32_t> adminPassword;
    std::optional<std::uint32_t> faxPassword;
    // Maximum entries per info id where a model differs from the defaults.
    std::vector<std::pair<std::uint8_t, std::uint16_t>> abookCapacities;
    bool pabContention = false;    // address book busy while reserved, device busy while scanning
    bool faxJobReserved = false;   // a reserved fax job: writes answer data in use
    bool strictAbookPath = false;  // network: address-book commands only on "aio-svc/abook"
    // Network: Inquiry names the product only to requests in this method namespace (an
    // all-zero name to others); empty: to every request.
    std::string productNamespace;

    ReplyChecksum pabChecksum = ReplyChecksum::None;
    std::uint8_t pabVersion = 1;  // 0: replies are version-0 blocks

    std::vector<FaultRule> faults;
    std::string abookFile;  // loaded at start when it exists, saved after every change
};

// One received command as the command log keeps it. Passwords never appear.
struct CommandRecord {
    std::uint8_t opcode = 0;
    std::uint8_t clientId = 0;
    std::string name;    // "Read", "SetPAB", "DelAndSetPAB", ...
    std::string fields;  // key fields, "size=65536"
    Transport transport = Transport::Network;
    std::string path;             // network: "aio-svc/scan" or "aio-svc/abook"
    std::string methodNamespace;  // network: the SOAP method namespace of the request
    std::string fault;            // the rule that acted on the command, if any

    std::string line() const;
};

// What a transport does with one command.
struct Exchange {
    Bytes reply;                  // the reply block; empty with sessionFull or malformed input
    bool sessionFull = false;     // network: answer the "Session Full" fault
    int sessionFullStatus = 500;  // with this HTTP status (200: inside a successful reply)
    std::uint32_t delayMs = 0;
    std::uint32_t trickleBytes = 0;
    std::uint32_t trickleMs = 0;
    std::optional<std::size_t> cutAfter;  // bytes of the reply block to send, then drop
    bool pressButton = false;             // USB: scan-button message after the reply
};

class DeviceEmulator {
public:
    explicit DeviceEmulator(EmulatorConfig config);

    // One command block. A block that is not framed (shorter than 8 bytes, or its length
    // disagrees with the bytes) gives an empty reply. `path` is the network service path.
    Exchange handle(std::span<const std::uint8_t> block, Transport transport,
                    const std::string& path = {}, const std::string& methodNamespace = {});

    std::vector<CommandRecord> commands() const;
    // Command names in order, separated by spaces ("WakeUp ReserveUnit Inquiry ...").
    std::string commandSequence() const;
    void clearCommands();
    // Called with every new record (for the program's log).
    void setCommandListener(std::function<void(const CommandRecord&)> listener);

    AddressBookStore addressBook() const;
    void setAddressBook(const AddressBookStore& book);

    bool reserved() const;
    std::uint32_t pagesScanned() const;
    std::uint32_t sheetsLeft() const;
    void loadSheets(std::uint32_t sheets);

    // The reply for a check condition, as the device builds it (32 bytes of sense data).
    static Bytes senseReply(std::uint8_t clientId, std::uint8_t opcode, std::uint8_t paper,
                            std::uint8_t key, std::uint8_t code, std::uint8_t qualifier);

private:
    struct Block {
        std::uint8_t composition = 0;
        std::uint32_t originalSize = 0;
        Bytes data;
    };
    struct Reply {
        std::uint8_t status = 0;
        std::uint8_t deviceStatus = 0;
        Bytes body;
        bool sense = false;
        std::uint8_t senseKey = 0, senseCode = 0, senseQualifier = 0;
        std::optional<std::uint8_t> clientId;  // ReserveUnit's new id

        static Reply withSense(std::uint8_t key, std::uint8_t code) {
            Reply reply;
            reply.sense = true;
            reply.senseKey = key;
            reply.senseCode = code;
            return reply;
        }
    };

    Reply execute(std::uint8_t clientId, std::uint8_t opcode, bool encrypted,
                  std::span<const std::uint8_t> body, CommandRecord& record);
    Reply reserveUnit(bool encrypted, std::span<const std::uint8_t> body, CommandRecord& record);
    Reply modeSelect(std::span<const std::uint8_t> body, CommandRecord& record);
    Reply modeSense(std::span<const std::uint8_t> body, CommandRecord& record);
    Reply setWindow(std::span<const std::uint8_t> body, CommandRecord& record);
    Reply scan(CommandRecord& record);
    Reply readBlockHeader(CommandRecord& record);
    Reply read(std::span<const std::uint8_t> body, CommandRecord& record);
    Reply addressBookCommand(std::uint8_t opcode, bool encrypted,
                             std::span<const std::uint8_t> body, CommandRecord& record);
    Bytes subDevicesPage() const;
    bool fitsThePlaten(const std::uint32_t (&transfer)[4], const std::uint32_t (&image)[4],
                       std::uint16_t resolutionX) const;
    void padPastTheImage(Bytes& rows, const PageGeometry& geometry) const;
    bool paper() const { return sheets_ > 0 || backSidePending_; }
    void endPage();
    // Whether the lock model lets a command with this security check and password through
    // (none: the empty passcode).
    bool lockAdmits(std::uint8_t securityCheck, std::optional<std::uint32_t> password) const;
    // The info id of an address-book command's first section, for fault rules.
    std::optional<std::uint8_t> addressBookInfoId(std::uint8_t opcode, bool encrypted,
                                                  std::span<const std::uint8_t> body) const;
    // The status that refuses an address-book command before it runs, if any.
    std::optional<std::uint8_t> addressBookRefusal(std::uint8_t opcode,
                                                   const CommandRecord& record) const;
    void saveBook();
    // Header 1's checksum flag and sum of an address-book reply, as configured.
    void sealChecksum(Bytes& replyBlock) const;

    mutable std::mutex mutex_;
    EmulatorConfig config_;
    std::vector<std::uint32_t> faultMatches_;
    std::vector<CommandRecord> commands_;
    std::function<void(const CommandRecord&)> listener_;
    AddressBookStore book_;

    std::uint8_t clientId_ = 0;  // 0: not reserved
    std::uint8_t nextClientId_ = 0x21;
    std::uint32_t sheets_ = 0;
    bool backSidePending_ = false;
    std::uint32_t pages_ = 0;

    // Selected by ModeSelect and SetWindow.
    std::uint8_t basicUnit_ = 1;
    std::uint16_t divisor_ = 1200;
    std::uint8_t scanMode_ = 0;
    bool duplexSelected_ = false;
    bool windowSet_ = false;
    std::uint16_t resolution_[2] = {0, 0};
    std::uint32_t transferArea_[4] = {0, 0, 0, 0};
    std::uint32_t imageWidth_ = 0;
    std::uint8_t composition_ = 0;

    // The page being transferred.
    std::vector<Block> blocks_;
    std::size_t nextBlock_ = 0;
    std::optional<std::size_t> openBlock_;
    std::size_t blockOffset_ = 0;
};

}  // namespace device_emulator
