// The engine on the real transports: USB for type 1, the network for type 0.
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVSoapConnect.h"
#include "FWKCommunication/Connection/ConnectionUSB/comKorvalenNdLoomfieldScannerMRVUSBConnect.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"

using Engine = comKorvalenNdLoomfieldScannerMRVScanExecute;

// The record passes whole to the connection's constructor, which takes from it what its link
// needs. A type other than these two gives a null pointer, so the result must be checked before
// use.
std::unique_ptr<Engine::Connection> Engine::makeTransportConnection(const _MRVDeviceInfor& record) {
    if (record.type == kMRVDeviceTypeUSB) {
        return std::make_unique<comKorvalenNdLoomfieldScannerMRVUSBConnect>(record);
    }
    if (record.type == kMRVDeviceTypeNetwork) {
        return std::make_unique<comKorvalenNdLoomfieldScannerMRVSoapConnect>(record);
    }
    return nullptr;
}

// Delegates to the constructor that takes a connection factory, so both ways of building an engine
// share one set-up.
Engine::comKorvalenNdLoomfieldScannerMRVScanExecute(const _MRVDeviceInfor& deviceInfor)
    : comKorvalenNdLoomfieldScannerMRVScanExecute(deviceInfor, &Engine::makeTransportConnection) {}
