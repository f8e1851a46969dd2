// The delegate of a scan job: the scanner device module's virtual scanner and its scan-to-PC
// controller implement it. Every call comes on the thread that runs the job.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "FWKCommunication/ScanExecute/MRVScanParams.h"

class comKorvalenNdLoomfieldScannerMRVScanExecute;

class ScannerUI {
public:
    virtual ~ScannerUI() = default;

    // Before and right after WakeUp, for models that need it.
    virtual void showWarmUpMsg() = 0;
    virtual void doneWarmUpMsg() = 0;
    // At the start of every page (and between network retries): true cancels the job.
    virtual bool CheckUserRequestCancel() = 0;
    // Bytes to ask for with every Read (the command caps it at 0x40000).
    virtual std::uint32_t GetScanReadBandSize() = 0;
    // True when the job's data is JPEG, which turns off the page-size checks.
    virtual bool IsdeviceScanOutputIsJpeg() = 0;
    // Every piece of page data in order: raw rows, decoded VELL rows or JPEG bytes (possibly
    // empty), lent for the call only. Set *outNeedCancel to cancel the job.
    virtual void ReadOutputImageData_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
        std::span<const std::uint8_t> data, _MRVScanParams settings, bool isPageFirstData,
        bool isPageFinish, bool* outNeedCancel) = 0;
    // For the implementers' own code; the scan job does not call these.
    virtual std::unique_ptr<comKorvalenNdLoomfieldScannerMRVScanExecute> GetScanExecuteObject() = 0;
    virtual _MRVScanParams GetCurrentScanParams() = 0;
};
