// The link to one device that the scan job engine sends every command block through. The USB
// and network connections implement it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class ScannerUI;

class comKorvalenNdLoomfieldScannerMRVConnection {
public:
    virtual ~comKorvalenNdLoomfieldScannerMRVConnection();

    // Whether the link to the device is usable.
    virtual bool IsConnectStatusOK();
    // Whether the device could not be opened because another client holds it.
    virtual bool IsGrabbedByOthers();
    // Empties outData, sends the whole command block and puts the reply block (8-byte header
    // and at least the body it announces) into outData. False when commandData is empty,
    // outData is missing, the link is unusable or the exchange fails; outData then means
    // nothing. delegateUI may be null. The base sends nothing, leaves outData as it is and
    // answers true.
    virtual bool sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        std::uint8_t command, std::span<const std::uint8_t> commandData,
        std::vector<std::uint8_t>* outData, ScannerUI* delegateUI);
    // Blocks until the device reports a scan-button press or the wait ends otherwise.
    virtual bool GetInterruptEventScanToPC();
    // Ends a scan-button wait under way on another thread, and makes every later one answer
    // false at once; any thread. The base has no wait to end.
    virtual void abortScanButtonWait();

protected:
    comKorvalenNdLoomfieldScannerMRVConnection() = default;
    comKorvalenNdLoomfieldScannerMRVConnection(const comKorvalenNdLoomfieldScannerMRVConnection&) =
        delete;
    comKorvalenNdLoomfieldScannerMRVConnection& operator=(
        const comKorvalenNdLoomfieldScannerMRVConnection&) = delete;
};
