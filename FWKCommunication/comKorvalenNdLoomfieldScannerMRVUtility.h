// Byte, bit, checksum, file and text helpers of the scanner communication library.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FWKCommunication/ScanExecute/MRVScanParams.h"
#include "Logger/Logger.h"

class comKorvalenNdLoomfieldScannerMRVUtility {
public:
    comKorvalenNdLoomfieldScannerMRVUtility() = delete;

    // Bit bitNum (mod 32; 0 is the least significant) of value; 8 to 31 give false.
    static bool GetBit_withBitNum(std::uint8_t value, std::int32_t bitNum);
    // The count bits whose highest is startBit, moved down to bit 0. A field that does not lie
    // within the byte (count <= 0, or fewer than count bits at and below startBit) gives 0.
    static std::uint8_t GetBits_startBitNum_count(std::uint8_t value, std::int32_t startBit,
                                                  std::int32_t count);
    // Big-endian numbers from the first 2 or 4 bytes; 0 for no pointer.
    static std::uint16_t GetBigShort(const std::uint8_t* bytes);
    static std::uint32_t GetBigLong(const std::uint8_t* bytes);
    // The same from received data; 0 when it holds fewer bytes than the number needs.
    static std::uint16_t GetBigShort(std::span<const std::uint8_t> bytes);
    static std::uint32_t GetBigLong(std::span<const std::uint8_t> bytes);

    // Sum, wrapping at 2^32, of the big-endian 16-bit (checksum2) or 32-bit (checksum4) words
    // of the data; trailing bytes that make no whole word are ignored. Not complemented.
    static std::uint32_t checksum2(std::span<const std::uint8_t> data);
    static std::uint32_t checksum4(std::span<const std::uint8_t> data);
    // The same over the first `length` bytes of buffer; 0 for no data or length 0. A length
    // beyond the buffer is refused with an error line and 0.
    static std::uint32_t checksum2_length(std::span<const std::uint8_t> buffer,
                                          std::uint64_t length);
    static std::uint32_t checksum4_length(std::span<const std::uint8_t> buffer,
                                          std::uint64_t length);

    // An item that is not a folder exists at the (non-empty) path.
    static bool FileExist(std::string_view path);
    static bool FolderExist(std::string_view path);
    // Removes what is at the path (a folder with all its content); false when nothing is there
    // or the removal failed.
    static bool DeleteFileOrFolder(std::string_view path);

    // The NUL-terminated bytes as text; "" for no pointer.
    static std::string ToNSString2(const char* bytes);
    // Exactly `length` bytes of the buffer decoded from the encoding; none for no data, length
    // 0, bytes not valid in the encoding, or a length outside the buffer (error line).
    static std::optional<std::string> ToNSString_withLen_withEncoding(
        std::span<const std::uint8_t> bytes, std::int32_t length, LogStringEncoding encoding);

    // The multipart/related (XOP) body of a SOAP request: the envelope naming the method
    // namespace, then the command block. Defined with the network connection
    // (Connection/ConnectionNET, target mrv_connection_net).
    static std::vector<std::uint8_t> setHttpRequestBody_withCommandData_method_String(
        std::string_view boundary, std::span<const std::uint8_t> commandData,
        std::string_view methodNamespace);

    // Scan geometry, defined with the scan job engine (ScanExecute/, target fwk_scan_geometry).
    // Clears the record, sets 150 dpi and the measure unit; nothing for no record.
    static void initMRVScanParams_basicMeasureUnit_measureUnitDivisor_transferWidthBase(
        _MRVScanParams* params, std::uint8_t basicMeasureUnit, std::uint16_t measureUnitDivisor,
        std::uint16_t transferWidthBase);
    // Row geometry of a request; all zero for no record or a divisor of 0.
    static _MRVOutputImageInfor getOutPutImageInfor(const _MRVScanParams* params);
    // The requested area (length unit 0 inch, 1 cm) at the requested resolution into
    // outPixelRect, and the image and transfer areas of the device at the native resolution
    // into params. False (logged) for missing arguments, an unknown unit, a native resolution,
    // divisor or width base of 0, or an area that leaves the 32-bit ranges.
    static bool
    caculateScanSizeInformation_with_request_imageAreaCustomUnit_with_ScanLengthUnit_with_maxScanSize_with_nativeScanDPI_out_request_imageAreaPixel_out_scanParam(
        std::uint32_t requestDPI, __RectDouble area, std::int32_t lengthUnit,
        MRVSizeDouble maxSize, std::uint32_t nativeDPI, __RectInt* outPixelRect,
        _MRVScanParams* params);
    // The same for devices measuring in tenths of a millimetre (basicMeasureUnit 0).
    static bool
    caculateScanSizeInformationFor_0_1_MM_with_request_imageAreaCustomUnit_with_ScanLengthUnit_with_maxScanSize_with_nativeScanDPI_out_request_imageAreaPixel_out_scanParam(
        std::uint32_t requestDPI, __RectDouble area, std::int32_t lengthUnit,
        MRVSizeDouble maxSize, std::uint32_t nativeDPI, __RectInt* outPixelRect,
        _MRVScanParams* params);

    // Diagnostic: writes a raw scan dump as an uncompressed TIFF. Black and white uses the
    // given width (1 bit, 1 is white); gray (8 bit) and RGB (3 x 8 bit) take the width from
    // the file length and the height. Problems are reported on standard output.
    static void
    CreateTiffImageFromRawFile_withImageWidth_withImageHeight_withIsGray_withIsBW_withOutFilePath(
        std::string_view rawPath, std::uint32_t width, std::uint32_t height, bool isGray, bool isBW,
        std::string_view outPath);
};

// Plain-function forms of the readers above.
bool GetBit(std::uint8_t value, std::int32_t bitNum);
std::uint8_t GetBits(std::uint8_t value, std::int32_t startBit, std::int32_t count);
std::uint16_t GetBigShort(const std::uint8_t* bytes);
std::uint32_t GetBigLong(const std::uint8_t* bytes);
