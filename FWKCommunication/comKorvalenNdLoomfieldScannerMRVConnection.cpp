/*
 * Supplies the defaults of a device link without any I/O: usable, held by nobody else, each
 * command a success. A true from the base therefore does not prove that outData holds a reply.
 */
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVConnection.h"

comKorvalenNdLoomfieldScannerMRVConnection::~comKorvalenNdLoomfieldScannerMRVConnection() = default;

bool comKorvalenNdLoomfieldScannerMRVConnection::IsConnectStatusOK() { return true; }

bool comKorvalenNdLoomfieldScannerMRVConnection::IsGrabbedByOthers() { return false; }

bool comKorvalenNdLoomfieldScannerMRVConnection::
    sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        std::uint8_t, std::span<const std::uint8_t>, std::vector<std::uint8_t>*, ScannerUI*) {
    return true;
}

// Answers at once instead of blocking, so a loop around it would spin.
bool comKorvalenNdLoomfieldScannerMRVConnection::GetInterruptEventScanToPC() { return false; }

void comKorvalenNdLoomfieldScannerMRVConnection::abortScanButtonWait() {}
