// Shared by the scan engine tests: a recording delegate and the requests of the scenarios.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "FWKCommunication/ScanExecute/ScannerUI.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"

namespace mrv_scan_test {

// Command sequences of a job, as the scanner logs name them.
inline const std::string kBegin = "ReserveUnit Inquiry TestUnitReady";
inline const std::string kPage =
    "Initialize ModeSelect ModeSense ModeSelect ModeSense SetWindow Scan";
inline const std::string kEnd = "Initialize ReleaseUnit";
inline const std::string kCancel = "InitializeCancel ReleaseUnit";

// The non-empty parts, space-separated.
inline std::string join(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += ' ';
        out += p;
    }
    return out;
}

inline std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out = join({out, s});
    return out;
}

struct Piece {
    std::vector<std::uint8_t> data;
    bool first = false;
    bool finish = false;
};

// Records every piece of page data; can cancel at a given piece or before a given page.
class RecordingUI : public ScannerUI {
public:
    std::uint32_t bandSize = 150;
    bool jpeg = false;
    int cancelAtPiece = -1;     // sets the cancel flag on this piece (0 the first)
    int cancelBeforePage = -1;  // CheckUserRequestCancel answers YES at this page (0 the first)
    std::vector<std::uint32_t> bandSizes;  // when set, the band size of each Read in turn
    // Throws from this call point (the method's name) on its throwOnCall-th call (0 the first);
    // a value that is no std::exception when throwNonStandard is set.
    std::string throwIn;
    int throwOnCall = 0;
    bool throwNonStandard = false;

    std::vector<Piece> pieces;
    int warmUps = 0;
    int warmUpsDone = 0;
    int pageChecks = 0;

    void showWarmUpMsg() override {
        maybeThrow("showWarmUpMsg");
        ++warmUps;
    }
    void doneWarmUpMsg() override {
        maybeThrow("doneWarmUpMsg");
        ++warmUpsDone;
    }
    bool CheckUserRequestCancel() override {
        maybeThrow("CheckUserRequestCancel");
        return pageChecks++ == cancelBeforePage;
    }
    std::uint32_t GetScanReadBandSize() override {
        maybeThrow("GetScanReadBandSize");
        if (bandSizes.empty()) return bandSize;
        const std::uint32_t size = bandSizes[nextBand_ % bandSizes.size()];
        ++nextBand_;
        return size;
    }
    bool IsdeviceScanOutputIsJpeg() override {
        maybeThrow("IsdeviceScanOutputIsJpeg");
        return jpeg;
    }
    void ReadOutputImageData_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
        std::span<const std::uint8_t> data, _MRVScanParams, bool first, bool finish,
        bool* cancel) override {
        maybeThrow("ReadOutputImageData");
        if (static_cast<int>(pieces.size()) == cancelAtPiece) *cancel = true;
        pieces.push_back({std::vector<std::uint8_t>(data.begin(), data.end()), first, finish});
    }
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVScanExecute> GetScanExecuteObject() override {
        return nullptr;
    }
    _MRVScanParams GetCurrentScanParams() override { return {}; }

    // The pages as delivered: a new page at every piece marked first.
    std::vector<std::vector<std::uint8_t>> pages() const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const Piece& p : pieces) {
            if (p.first || out.empty()) out.emplace_back();
            out.back().insert(out.back().end(), p.data.begin(), p.data.end());
        }
        return out;
    }

private:
    void maybeThrow(const char* point) {
        if (throwIn != point || calls_[point]++ != throwOnCall) return;
        if (throwNonStandard) throw 42;
        throw std::runtime_error(std::string("delegate failed in ") + point);
    }

    std::size_t nextBand_ = 0;
    std::map<std::string, int> calls_;
};

// A request for a page of widthPx x heightPx pixels at 300 dpi in 1/1200 inch.
inline _MRVScanParams scanRequest(std::int32_t composition, std::int32_t scanMode,
                                  std::uint32_t widthPx = 40, std::uint32_t heightPx = 10) {
    _MRVScanParams p{};
    p.imageComposition = composition;
    p.scanRequestType = 0;
    std::strcpy(p.sUserName, "alice");
    std::strcpy(p.sHostName, "host");
    std::strcpy(p.sPassword, "secret");
    p.resolutionX = p.resolutionY = 300;
    p.imageAreaWidth = p.transferAreaWidth = widthPx * 4;
    p.imageArealength = p.transferArealength = heightPx * 4;
    p.scanMode = scanMode;
    p.basicMeasureUnit = 1;
    p.measureUnitDivisor = 1200;
    p.transferWidthBase = 32;
    return p;
}

inline std::vector<std::uint8_t> pattern(std::size_t n, std::uint8_t seed = 1) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return v;
}

}  // namespace mrv_scan_test
