// Fuzz target of the reply side of the command set as the exported functions meet it: each
// command's reply header (status byte, device flags, client id), its sense data and its
// records (inquiry, window, mode pages, scan setting pages, block header, event) come from
// the input, are decoded into their records and results, and every failure comes back
// through the function frame as a status. Input: steps of a command byte, the 8-byte reply
// header, a length byte and that many reply bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Listernak/DeviceAccess/LstkFrame.h"
#include "Listernak/DeviceAccess/testing/ScriptedTransport.h"

namespace {

using Scanner::Transport;

constexpr int kMaxSteps = 16;

// One command of the set, chosen by the step's command byte; the reply is already queued.
bool run_command(Transport& t, std::uint8_t command) {
    static std::uint8_t bulk[0x400];
    switch (command % 12) {
        case 0: {
            Scanner::InquiryData inquiry{};
            return t.Inquiry(inquiry);
        }
        case 1: {
            Scanner::WindowData window{};
            return t.GetWindow(window);
        }
        case 2: {
            Scanner::MesurementUnitPage unit;
            Scanner::SubDevicePage sub;
            Scanner::ModePageData* const pages[] = {&unit, &sub};
            return t.ModeSense(pages);
        }
        case 3: {
            Scanner::EventScanSettingPage setting;
            Scanner::ModePageData* const pages[] = {&setting};
            return t.ModeSense(pages);
        }
        case 4: {
            Scanner::EventScanSettingExtendedPage extended;
            Scanner::ModePageData* const pages[] = {&extended};
            return t.ModeSense(pages);
        }
        case 5: {
            Scanner::BlockHeaderData header;
            return t.ReadBlockHeader(header);
        }
        case 6: {
            Scanner::EventData event;
            return t.GetEvent(event, 1);
        }
        case 7:
            return t.Reserve(static_cast<Scanner::ReserveRequestType>(1), "UTF-8", "host", "user",
                             "group", "secret");
        case 8:
            return t.Release();
        case 9:
            return t.Read(bulk, command >> 4 == 0 ? 1 : sizeof bulk);
        case 10:
            return t.GetPAB(bulk, sizeof bulk, sizeof bulk);
        default:
            return t.TestUnitReady();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lstktest::ScriptedTransport transport;
    lstktest::SteppingClock clock;
    transport.SetWaitClock(&clock);
    std::size_t at = 0;
    for (int step = 0; step < kMaxSteps && size - at >= 10; ++step) {
        const std::uint8_t command = data[at];
        lstktest::ScriptedReply reply;
        for (std::size_t i = 0; i < reply.header.size(); ++i) reply.header[i] = data[at + 1 + i];
        const std::size_t length = data[at + 9];
        at += 10;
        const std::size_t taken = length < size - at ? length : size - at;
        reply.data.assign(data + at, data + at + taken);
        at += taken;
        transport.Queue(std::move(reply));
        Lstk::RunInFrame([&] {
            run_command(transport, command);
            Scanner::StatusData status{};
            transport.GetStatus(status);
            return std::uint32_t{0};
        });
    }
    return 0;
}
