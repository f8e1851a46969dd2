/*
 * Simulates a scanner in memory by turning each command block into a reply block with an 8-byte
 * header and an optional body. A connection call passes its bytes to the scanner, which names the
 * command, records it, then answers from the queued replies or from its default behaviour. Page
 * data is served through a block and offset cursor that successive reads advance, so replies
 * depend on the order of the commands. Busy counters, the sheet count and the queues live in the
 * scanner's own script copy and are used up as commands arrive.
 */
#include "FWKCommunication/ScanExecute/testing/MRVFakeScanner.h"

#include <algorithm>

#include "FWKCommunication/Commands/MRVBigEndianWriter.h"
#include "FWKCommunication/Commands/MRVCommandOpcodes.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"

namespace mrv_fake {

namespace {

constexpr std::uint8_t kStatusBusy = 0x08;
constexpr std::uint8_t kStatusConflict = 0x18;

// The offset counts from the start of the block, header included. A block too short to hold four
// bytes there yields 0 instead of reading past its end.
std::uint32_t bodyU32(const Bytes& block, std::size_t offset) {
    if (block.size() < offset + 4) return 0;
    return comKorvalenNdLoomfieldScannerMRVUtility::GetBigLong(block.data() + offset);
}

}  // namespace

// The returned text is also the key for scripted replies and what handle compares against, so
// renaming one here changes which branch runs. Short blocks and unknown opcodes share "?".
std::string FakeScanner::name(const Bytes& block) {
    if (block.size() < 8) return "?";
    switch (block[1]) {
        case kMRVOpWakeUp:
            return "WakeUp";
        case kMRVOpReserveUnit:
            return "ReserveUnit";
        case kMRVOpInquiry:
            return "Inquiry";
        case kMRVOpModeSelect:
            return "ModeSelect";
        case kMRVOpModeSense:
            return "ModeSense";
        case kMRVOpSetWindow:
            return "SetWindow";
        case kMRVOpSend:
            return "Send";
        case kMRVOpScan:
            return "Scan";
        case kMRVOpReadBlockHeader:
            return "ReadBlockHeader";
        case kMRVOpRead:
            return "Read";
        case kMRVOpInitialize:
            // Byte 8 is the first after the header, so a bare 8-byte block counts as a plain
            // Initialize.
            return block.size() > 8 && block[8] == 0x80 ? "InitializeCancel" : "Initialize";
        case kMRVOpReleaseUnit:
            return "ReleaseUnit";
        case kMRVOpTestUnitReady:
            return "TestUnitReady";
        case kMRVOpGetPAB:
            return "GetPAB";
        case kMRVOpSetPAB:
            return "SetPAB";
        case kMRVOpPabDownload:
            return "PabDownload";
        case kMRVOpPabUpload:
            return "PabUpload";
        default:
            return "?";
    }
}

std::string FakeScanner::sequence() const {
    std::string out;
    for (const FakeCommand& c : commands_) {
        if (!out.empty()) out += ' ';
        out += c.name;
    }
    return out;
}

Bytes FakeScanner::reply(std::uint8_t clientID, std::uint8_t opcode, const FakeReply& r) const {
    // Sized once: growing an 8-byte vector draws false array-bounds warnings from g++ 12 -O3.
    Bytes out(8 + r.body.size());
    out[0] = clientID;
    out[1] = opcode;
    out[2] = r.status;
    // The low four bits carry the device status and 0x40 signals paper: status 3 with a sheet left
    // gives 0x43.
    out[3] = static_cast<std::uint8_t>((r.deviceStatus & 0x0F) | (script_.sheets > 0 ? 0x40 : 0));
    const auto n = static_cast<std::uint32_t>(r.body.size());
    mrv_commands::putBig32(out.data() + 4, n);
    std::copy(r.body.begin(), r.body.end(), out.begin() + 8);
    return out;
}

// Serves at most size bytes and never crosses a block boundary. With blocks of 10 and 4 bytes and
// reads of 6, the replies carry 6, 4 and 4 bytes with device status 2, 5 and 3.
FakeReply FakeScanner::read(std::uint32_t size) {
    FakeReply r;
    if (block_ >= script_.pageBlocks.size()) {
        r.deviceStatus = 3;
        return r;
    }
    const FakeBlock& block = script_.pageBlocks[block_];
    // Cannot underflow, because the offset returns to 0 whenever a block is used up.
    const std::size_t left = block.data.size() - offset_;
    const std::size_t n = std::min<std::size_t>(size, left);
    r.body.assign(block.data.begin() + static_cast<std::ptrdiff_t>(offset_),
                  block.data.begin() + static_cast<std::ptrdiff_t>(offset_ + n));
    offset_ += n;
    if (offset_ < block.data.size()) {
        r.deviceStatus = 2;
    } else if (block_ + 1 < script_.pageBlocks.size()) {
        r.deviceStatus = 5;
        ++block_;
        offset_ = 0;
    } else {
        r.deviceStatus = 3;
        // Rewinding makes the next page deliver the same blocks again. The sheet is taken off
        // before reply builds the header, so the last read of the last sheet already shows no
        // paper.
        block_ = 0;
        offset_ = 0;
        if (script_.sheets > 0) --script_.sheets;
    }
    return r;
}

Bytes FakeScanner::handle(const Bytes& block) {
    const std::string command = name(block);
    const std::uint8_t clientID = block.size() > 0 ? block[0] : 0;
    const std::uint8_t opcode = block.size() > 1 ? block[1] : 0;
    // Recorded before any reply is chosen, so busy, conflicting and unknown commands appear in the
    // sequence too.
    commands_.push_back({command, clientID, block});

    auto scripted = script_.scripted.find(command);
    // A queued reply bypasses the default behaviour entirely: a scripted Read moves neither the
    // cursor nor the read count. Once the queue is empty, the defaults apply again.
    if (scripted != script_.scripted.end() && !scripted->second.empty()) {
        FakeReply r = scripted->second.front();
        scripted->second.pop_front();
        return reply(clientID, opcode, r);
    }

    FakeReply r;
    if (command == "WakeUp" && script_.wakeUpBusy > 0) {
        --script_.wakeUpBusy;
        r.status = kStatusBusy;
    } else if (command == "ReserveUnit") {
        if (script_.reserveConflicts > 0) {
            --script_.reserveConflicts;
            r.status = kStatusConflict;
        } else {
            // Only this success path puts the script's client ID in the header; other replies echo
            // the ID of the incoming block.
            return reply(script_.clientID, opcode, r);
        }
    } else if (command == "TestUnitReady" && !testUnitReadyBusyDone_ &&
               script_.testUnitReadyBusy > 0) {
        if (--script_.testUnitReadyBusy == 0) testUnitReadyBusyDone_ = true;
        r.status = kStatusBusy;
    } else if (command == "ModeSense") {
        const std::uint8_t page = block.size() > 8 ? (block[8] & 0x3F) : 0;
        if (page == kMRVPageMeasureUnit) r.body = script_.modeSenseMUP;
        if (page == kMRVPageSubDevices) {
            r.body = script_.modeSenseSDP.empty() ? Bytes(46, 0) : script_.modeSenseSDP;
        }
        if (page == kMRVPageScanSetting) r.body = script_.settingPage;
        if (page == kMRVPageScanSettingExtended) r.body = script_.extendedPage;
    } else if (command == "ReadBlockHeader") {
        block_ = block_ < script_.pageBlocks.size() ? block_ : 0;
        const FakeBlock* b = script_.pageBlocks.empty() ? nullptr : &script_.pageBlocks[block_];
        r.body.assign(12, 0);
        if (b) {
            r.body[0] = b->composition;
            const auto n = static_cast<std::uint32_t>(b->data.size());
            for (int i = 0; i < 4; ++i) {
                // Big-endian size: 300 bytes gives 00 00 01 2C. Bytes 8 to 11 repeat it, or stay
                // zero when the size is not known.
                r.body[4 + i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
                if (b->sizeKnown) r.body[8 + i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
            }
        }
    } else if (command == "Read") {
        // The mask drops byte 8, leaving a 24-bit length from bytes 9 to 11.
        r = read(bodyU32(block, 8) & 0xFFFFFF);
        const auto over = script_.readStatusOverride.find(reads_);
        // Replaces only the reported status; the cursor has already moved. The count runs on
        // across pages.
        if (over != script_.readStatusOverride.end()) r.deviceStatus = over->second;
        ++reads_;
    } else if (command == "GetPAB" || command == "PabDownload") {
        r.body = script_.addressBookBody;
    }
    return reply(clientID, opcode, r);
}

bool FakeConnection::sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
    std::uint8_t command, std::span<const std::uint8_t> commandData,
    std::vector<std::uint8_t>* outData, ScannerUI* /*delegateUI*/) {
    if (!outData || commandData.empty() || !connected) return false;
    outData->clear();
    Bytes reply = scanner_->handle(Bytes(commandData.begin(), commandData.end()));
    // The scanner has already recorded the command and advanced its state here, so a failed
    // exchange still counts, and the caller's buffer is left empty.
    if (tamper && !tamper(command, reply)) return false;
    *outData = std::move(reply);
    return true;
}

}  // namespace mrv_fake
