// Fault injection of the device emulator: rules that change how the device answers chosen
// commands. One rule per line of a script, or one per --fault option, in the form
//
//   <command> <action> [after=M] [times=N]
//
// <command> is an opcode name (WakeUp, ReserveUnit, Inquiry, ModeSelect, ModeSense, SetWindow,
// Send, Scan, ReadBlockHeader, Read, Initialize, ReleaseUnit, TestUnitReady, GetPAB, SetPAB,
// PabDownload, PabUpload), a hexadecimal opcode (0x28) or "any". The rule skips the first M
// matching commands (default 0) and then acts on the next N (default 1; 0 is every one).
//
// Actions:
//   busy | scanning | conflict   operation status 0x08, 0x09 or 0x18, command not executed
//   status=0xNN                  that operation status, command not executed
//   sense=K,ASC,ASCQ             check condition with these sense bytes, command not executed
//   session-full[=500|200]       network only: the "Session Full" fault (with HTTP 500, or
//                                inside a 200 reply), command not executed
//   delay=MS                     wait MS milliseconds before the first reply byte
//   trickle=BYTES,MS             send the reply BYTES at a time, MS milliseconds apart
//   cut[=BYTES]                  send only BYTES of the reply block (default half), then drop
//                                the connection (network) or fail the reads (USB)
//   short                        reply body cut to half, header length unchanged
//   wrong                        reply header names another opcode and status 0x01
//   no-paper                     the feeder is emptied before the command runs
//   button                       a scan-button press (USB interrupt) after the command
//   no-body                      the command runs, its reply goes without a body
//
// An address-book rule can also name the info id of the command's first section: infoid=N.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device_emulator {

enum class FaultAction {
    Status,
    Sense,
    SessionFull,
    Delay,
    Trickle,
    Cut,
    Short,
    Wrong,
    NoPaper,
    Button,
    NoBody,
};

struct FaultRule {
    int opcode = -1;  // -1: any command
    FaultAction action = FaultAction::Status;
    std::uint8_t status = 0;
    std::uint8_t senseKey = 0, senseCode = 0, senseQualifier = 0;
    std::uint32_t milliseconds = 0;
    std::uint32_t bytes = 0;  // trickle piece size, or cut length (0: half)
    int httpStatus = 500;     // session-full: the status the fault goes with
    std::uint32_t after = 0;
    std::uint32_t times = 1;             // 0: no limit
    std::optional<std::uint8_t> infoId;  // address-book commands of this info id only
    std::string text;                    // the rule as written, for the command log
};

// One rule; none (with a message in *error) for a malformed one.
std::optional<FaultRule> parseFaultRule(std::string_view text, std::string* error);
// A script: blank lines and lines starting with '#' are skipped. None on the first bad line.
std::optional<std::vector<FaultRule>> parseFaultScript(std::string_view script, std::string* error);

// Opcode of a command name ("Read"), or -1.
int opcodeForName(std::string_view name);
// Name of an opcode, "0xNN" for an unknown one.
std::string nameForOpcode(std::uint8_t opcode);

}  // namespace device_emulator
