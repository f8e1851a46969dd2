// Test double of a scanner behind a connection: answers the command blocks the engine sends
// with scripted replies and records the command sequence. In-process, no transport.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVConnection.h"

namespace mrv_fake {

using Bytes = std::vector<std::uint8_t>;

struct FakeBlock {
    std::uint8_t composition = 0x02;
    Bytes data;
    bool sizeKnown = true;  // ReadBlockHeader gives the compressed size
};

struct FakeReply {
    std::uint8_t status = 0;        // operation status (header byte 2)
    std::uint8_t deviceStatus = 0;  // header byte 3, bits 0 to 3
    Bytes body;
};

struct FakeScannerScript {
    std::vector<FakeBlock> pageBlocks;  // the blocks of every page
    std::uint32_t sheets = 0;           // feeder sheets; the paper flag is set while any remain
    int wakeUpBusy = 0;                 // WakeUp answers DEVICE_BUSY this many times
    int reserveConflicts = 0;           // ReserveUnit answers a reservation conflict
    int testUnitReadyBusy = 0;          // the first TestUnitReady answers DEVICE_BUSY
    std::uint8_t clientID = 0x21;       // given by ReserveUnit
    // Read replies at these positions (0 the first Read of the job) get this device status.
    std::map<int, std::uint8_t> readStatusOverride;
    // Replies of a command (by name, see FakeScanner::name) replaced, one per occurrence.
    std::map<std::string, std::deque<FakeReply>> scripted;
    Bytes modeSenseMUP = {0x03, 0x06, 0x01, 0x00, 0x04, 0xB0};  // unit 1, divisor 1200
    Bytes modeSenseSDP;                                         // empty: 46 zero bytes
    Bytes settingPage;                                          // ModeSense 0x21 body
    Bytes extendedPage;                                         // ModeSense 0x22 body
    Bytes addressBookBody;  // reply body of the address-book commands (already encrypted)
};

struct FakeCommand {
    std::string name;
    std::uint8_t clientID = 0;
    Bytes block;
};

class FakeScanner {
public:
    explicit FakeScanner(FakeScannerScript script) : script_(std::move(script)) {}

    // One command block in, the reply block out.
    Bytes handle(const Bytes& block);

    // Names of the commands received, separated by spaces.
    std::string sequence() const;
    const std::vector<FakeCommand>& commands() const { return commands_; }
    std::uint32_t sheetsLeft() const { return script_.sheets; }

    // The command's name: "Initialize" or "InitializeCancel", "ModeSense" and so on.
    static std::string name(const Bytes& block);

private:
    Bytes reply(std::uint8_t clientID, std::uint8_t opcode, const FakeReply& r) const;
    FakeReply read(std::uint32_t size);

    FakeScannerScript script_;
    std::vector<FakeCommand> commands_;
    std::size_t block_ = 0;
    std::size_t offset_ = 0;
    int reads_ = 0;
    bool testUnitReadyBusyDone_ = false;
};

// The connection double: every exchange goes to the fake scanner. Hooks let a test break the
// link or the framing of a reply.
class FakeConnection : public comKorvalenNdLoomfieldScannerMRVConnection {
public:
    explicit FakeConnection(std::shared_ptr<FakeScanner> scanner) : scanner_(std::move(scanner)) {}

    bool IsConnectStatusOK() override { return connected; }
    bool sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        std::uint8_t command, std::span<const std::uint8_t> commandData,
        std::vector<std::uint8_t>* outData, ScannerUI* delegateUI) override;

    bool connected = true;
    // Called with each reply before it is returned; false fails the exchange.
    std::function<bool(std::uint8_t opcode, Bytes& reply)> tamper;

private:
    std::shared_ptr<FakeScanner> scanner_;
};

}  // namespace mrv_fake
