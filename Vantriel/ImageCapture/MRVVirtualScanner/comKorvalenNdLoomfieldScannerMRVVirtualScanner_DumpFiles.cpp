// Raw export of a page (when the logger's raw export is on): the device's data and the rows
// delivered to the host dumped to files named after the page, each also written as a TIFF
// image once the page has ended.
#include <cstdio>
#include <utility>

#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"

using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;

std::string VirtualScanner::rawDumpPath(const std::string& base, const char* suffix) const {
    std::string path = base;
    path += '_';
    path += std::to_string(currentPageIndex_);
    path += suffix;
    return path;
}

void VirtualScanner::appendToDumpFile(const std::string& path, std::span<const std::uint8_t> data) {
    if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
}

void VirtualScanner::convertDumpFiles() {
    if (Log_SupportExportRawDeviceFile()) {
        using Utility = comKorvalenNdLoomfieldScannerMRVUtility;
        const auto& info = scannerOutputImageInfor_;
        const bool gray = info.bitmapNumComponents == 1;
        std::uint32_t width = uiScanReqInforParam_.width, height = uiScanReqInforParam_.height;
        if (bNeedSwapPageSizeForRotate_) std::swap(width, height);
        if (!dumpFileFromDevice_.empty())
            Utility::
                CreateTiffImageFromRawFile_withImageWidth_withImageHeight_withIsGray_withIsBW_withOutFilePath(
                    dumpFileFromDevice_, info.tran_bitmapPixelWidth, info.tran_bitmapPixelHeight,
                    gray, false, dumpFileFromDevice_ + ".tiff");
        if (!dumpFileToICAFinal_.empty())
            Utility::
                CreateTiffImageFromRawFile_withImageWidth_withImageHeight_withIsGray_withIsBW_withOutFilePath(
                    dumpFileToICAFinal_, width, height, gray, bitDepth() == 1,
                    dumpFileToICAFinal_ + ".tiff");
    }
    dumpFileFromDevice_.clear();
    dumpFileToICAFinal_.clear();
}
