// Private to the scan job engine: the catch-all around its public operations.
#pragma once

#include <exception>

#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"

template <typename Result, typename Body>
Result comKorvalenNdLoomfieldScannerMRVScanExecute::guarded(Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        recoverFromException(e.what());
    } catch (...) {
        recoverFromException("unknown exception");
    }
    return failure;
}
