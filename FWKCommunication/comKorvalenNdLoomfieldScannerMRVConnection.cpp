#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVConnection.h"

comKorvalenNdLoomfieldScannerMRVConnection::~comKorvalenNdLoomfieldScannerMRVConnection() = default;

bool comKorvalenNdLoomfieldScannerMRVConnection::IsConnectStatusOK() { return true; }

bool comKorvalenNdLoomfieldScannerMRVConnection::IsGrabbedByOthers() { return false; }

bool comKorvalenNdLoomfieldScannerMRVConnection::GetInterruptEventScanToPC() { return false; }
