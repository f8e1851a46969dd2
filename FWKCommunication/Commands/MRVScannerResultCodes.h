// Scanner result codes: 0 success, 1000 upward a device, address-book or transfer condition.
// The numbering is shared with the device module, the scan-to-PC controller and the
// address-book library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace MRVResult {

// Names the outcomes that modules hand to each other as signed 32-bit numbers and, after the
// namespace, the raw status bytes found in device replies. The two groups are separate number
// spaces and must not be compared with each other. Values in the namespace are written out one by
// one, so inserting a line does not shift the others.
inline constexpr std::int32_t NO_ERROR = 0;
// Nonzero yet below 1000: a plain test against NO_ERROR takes a pending command for a failure.
inline constexpr std::int32_t COMMAND_PENDING = 1;
// From here the codes run without a gap up to 1044.
inline constexpr std::int32_t SCANNER_INTERNAL_ERROR = 1000;
inline constexpr std::int32_t COMMAND_BUSY = 1001;
inline constexpr std::int32_t COMMAND_ABORTED = 1002;
inline constexpr std::int32_t DEVICE_OFFLINE = 1003;
inline constexpr std::int32_t DEVICE_NOT_CONFIGURED = 1004;
inline constexpr std::int32_t DEVICE_BUSY = 1005;
inline constexpr std::int32_t DEVICE_CHECK_CONDITION = 1006;
inline constexpr std::int32_t DEVICE_SCANNING = 1007;
inline constexpr std::int32_t DEVICE_RESERVATION_CONFLICT = 1008;
inline constexpr std::int32_t SCAN_AUTH_ERROR = 1009;
inline constexpr std::int32_t SCAN_SCAN_FUNCTION_DISABLED = 1010;
inline constexpr std::int32_t SCAN_SCAN_PROHIBITED_TIME = 1011;
inline constexpr std::int32_t SCAN_SCAN_IMAGING_ERROR = 1012;
inline constexpr std::int32_t PAB_AUTH_ERROR = 1013;
inline constexpr std::int32_t PAB_FATAL_ERROR = 1014;
inline constexpr std::int32_t PAB_BUSY = 1015;
// Distinct from ILLEGAL_REQUEST (1032), so a caller that handles both conditions has to test both
// values.
inline constexpr std::int32_t PAB_ILLEGAL_REQUEST = 1016;
inline constexpr std::int32_t PAB_DATA_CONSISTENCY_ERROR = 1017;
inline constexpr std::int32_t PAB_DATA_CHECKSUM_ERROR = 1018;
inline constexpr std::int32_t PAB_DATA_IN_USE = 1019;
// NOT_READY and SCANNER_NOT_READY are two codes; a test for one does not catch the other.
inline constexpr std::int32_t NOT_READY = 1020;
inline constexpr std::int32_t SCANNER_NOT_READY = 1021;
inline constexpr std::int32_t ADF_COVER_OPEN_ERROR = 1022;
inline constexpr std::int32_t ADF_COVER_OPEN_ERROR_JAM = 1023;
inline constexpr std::int32_t ADF_COVER_OPEN_ERROR_CLOSED = 1024;
inline constexpr std::int32_t PLATEN_COVER_OPEN_ERROR = 1025;
inline constexpr std::int32_t MEDIUM_ERROR = 1026;
inline constexpr std::int32_t MEDIA_NOT_PRESENT = 1027;
inline constexpr std::int32_t MEDIA_LOAD_OR_EJECT_FAILED = 1028;
inline constexpr std::int32_t HARDWARE_ERROR = 1029;
inline constexpr std::int32_t LAMP_FAILURE = 1030;
inline constexpr std::int32_t SCAN_HEAD_POSITIONING_ERROR = 1031;
inline constexpr std::int32_t ILLEGAL_REQUEST = 1032;
inline constexpr std::int32_t PARAMETER_LIST_LENGTH_ERROR = 1033;
inline constexpr std::int32_t INVALID_COMMAND_OPERATION_CODE = 1034;
inline constexpr std::int32_t INVALID_FIELD_IN_PARAMETER = 1035;
inline constexpr std::int32_t INVALID_FILED_IN_PARAMETER_LIST = 1036;
inline constexpr std::int32_t DATA_REMAINS = 1037;
inline constexpr std::int32_t IMAGE_DATA_REMAINS = 1038;
inline constexpr std::int32_t CANCELLED = 1039;
inline constexpr std::int32_t SCANNER_JOB_CANCELLED = 1040;
// Not the same value as COMMAND_ABORTED (1002), despite the similar name.
inline constexpr std::int32_t ABORTED_COMMAND = 1041;
inline constexpr std::int32_t RESOURCE_NOT_FOUND = 1042;
inline constexpr std::int32_t OUTPUT_FOLDER_NOTFOUND = 1043;
inline constexpr std::int32_t EXPORT_FILE_ERROR = 1044;
// The one negative code, so results need a signed type, and a check for 1000 upward misses it.
inline constexpr std::int32_t USB_TIMEOUT_ERROR = -6971;

}  // namespace MRVResult

// Operation status codes of a reply header (byte 2).
inline constexpr std::uint8_t kMRVOperationStatusGood = 0x00;
// The same number as kMRVDeviceStatusBlockContinues, but from another header byte; which byte was
// read decides the meaning.
inline constexpr std::uint8_t kMRVOperationStatusCheckCondition = 0x02;

// Device status codes of a Read reply (header byte 3, bits 0 to 3).
inline constexpr std::uint8_t kMRVDeviceStatusBlockContinues = 2;
// Mask the header byte with 0x0F before comparing: 0x13 gives 3, a page end, whatever the upper
// bits hold.
inline constexpr std::uint8_t kMRVDeviceStatusPageEnd = 3;
inline constexpr std::uint8_t kMRVDeviceStatusBlockEnd = 5;

// Sense data of a check-condition reply is at least this long.
inline constexpr std::size_t kMRVMinSenseDataLength = 32;
