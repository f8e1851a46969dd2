// The image-capture device host as a scanner module sees it: the host's records and parameter
// blocks, the callback table the module fills, and the host functions the module calls.
// Dictionaries are property-list values. The host side is installed by whoever runs the
// module's loop (the in-process double in tests, the socket host in the program).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/plist/PlistValue.h"

using OSErr = std::int16_t;
using OSType = std::uint32_t;
using ICAObject = std::uint32_t;

// Packs four characters with the first in the highest byte: "icdv" becomes 0x69636476. The array
// size of 5 counts the terminating zero, so a literal of another length does not compile. Going
// through unsigned char keeps a character above 0x7F from sign-extending into the higher bytes.
constexpr OSType icaFourCC(const char (&code)[5]) {
    return (static_cast<OSType>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<OSType>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<OSType>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<OSType>(static_cast<unsigned char>(code[3]));
}

inline constexpr OSType kICADevice = icaFourCC("icdv");
inline constexpr OSType kICADeviceScanner = icaFourCC("scan");
inline constexpr OSType kICAMessageScannerOverviewSelected = icaFourCC("area");
inline constexpr OSType kICAMessageGetEventData = icaFourCC("btn?");

// These differ from the -50 that the functions in ICAHost.cpp return for bad arguments, so a
// caller that tests for kICAParamErr alone does not catch those.
inline constexpr OSErr kICAIndexOutOfRangeErr = -9907;
inline constexpr OSErr kICAInvalidSessionErr = -9921;
inline constexpr OSErr kICAParamErr = -9906;

// The table in DocumentTypes.cpp maps this type to the extension "raw".
inline constexpr const char* kICUTTypeRaw = "com.apple.ica.raw";

// Notification dictionary keys and types.
inline constexpr const char* kICANotificationTypeKey = "ICANotificationTypeKey";
inline constexpr const char* kICANotificationICAObjectKey = "ICANotificationICAObjectKey";
inline constexpr const char* kICANotificationSubTypeKey = "ICANotificationSubTypeKey";
inline constexpr const char* kICAErrorKey = "ICAErrorKey";
inline constexpr const char* kICANotificationScannerDocumentNameKey =
    "ICANotificationScannerDocumentNameKey";
inline constexpr const char* kICANotificationScannerButtonTypeKey =
    "ICANotificationScannerButtonTypeKey";
inline constexpr const char* kICANotificationTypeScanProgressStatus =
    "ICANotificationTypeScanProgressStatus";
inline constexpr const char* kICANotificationTypeScannerPageDone =
    "ICANotificationTypeScannerPageDone";
inline constexpr const char* kICANotificationTypeObjectAdded = "ICANotificationTypeObjectAdded";
inline constexpr const char* kICANotificationTypeScannerScanDone =
    "ICANotificationTypeScannerScanDone";
inline constexpr const char* kICANotificationTypeTransactionCanceled =
    "ICANotificationTypeTransactionCanceled";
inline constexpr const char* kICANotificationTypeDeviceStatusError =
    "ICANotificationTypeDeviceStatusError";
inline constexpr const char* kICANotificationTypeDeviceStatusInfo =
    "ICANotificationTypeDeviceStatusInfo";
inline constexpr const char* kICANotificationTypeScannerButtonPressed =
    "ICANotificationTypeScannerButtonPressed";
inline constexpr const char* kICANotificationSubTypeWarmUpStarted =
    "ICANotificationSubTypeWarmUpStarted";
inline constexpr const char* kICANotificationSubTypeWarmUpDone = "ICANotificationSubTypeWarmUpDone";
inline constexpr const char* kICAUserAssignedDeviceNameKey = "ICAUserAssignedDeviceNameKey";
inline constexpr const char* kICABonjourServiceNameKey = "ICABonjourServiceNameKey";
inline constexpr const char* kICABonjourTXTRecordKey = "ICABonjourTXTRecordKey";

struct ICAObjectInfo {
    OSType objectType = 0;
    OSType objectSubtype = 0;
};

// The record that stands for an object in the callbacks: the open callbacks receive it writable as
// newInfo, and many others get it back as a const info.
struct ScannerObjectInfo {
    ICAObject icaObject = 0;
    std::uint32_t reserved = 0;
    ICAObjectInfo icaObjectInfo;
    std::uint32_t uniqueID = 0;
    std::uint64_t uniqueIDFireWire = 0;
    std::uint32_t thumbnailSize = 0;
    std::uint32_t dataSize = 0;
    // dataSize has 32 bits and ends at 4294967295; a larger size fits only here.
    std::uint64_t dataSizeLarge = 0;
    std::uint32_t flags = 0;
    // Fixed buffers: as C strings they hold at most 31 and 19 characters, since the last byte is
    // needed for the terminating zero.
    char name[32] = {};
    char creationDate[20] = {};
    // The record has no destructor and does not own this; copying a record copies the pointer
    // alone, so both copies then refer to the same object.
    void* privateData = nullptr;  // the module's object for the record
};

// Comes first in each parameter block below and must stay there: ICDCompletion receives an
// ICDHeader pointer, which can be converted back to the enclosing block only while the header is
// its first member.
struct ICDHeader {
    OSErr err = 0;
    std::uint64_t refcon = 0;
};

// Also the close-session block through the alias below, so a field added here appears in both.
struct ICD_ScannerOpenSessionPB {
    ICDHeader header;
    ICAObject object = 0;
    std::uint32_t sessionID = 0;
};
using ICD_ScannerCloseSessionPB = ICD_ScannerOpenSessionPB;

struct ICD_ScannerGetParametersPB {
    ICDHeader header;
    ICAObject object = 0;
    std::uint32_t sessionID = 0;
    platform::PlistValue* theDict = nullptr;  // a dictionary the module adds to
};
struct ICD_ScannerSetParametersPB {
    ICDHeader header;
    ICAObject object = 0;
    std::uint32_t sessionID = 0;
    // Const, unlike the pointer in the get block: the module reads these parameters and does not
    // add to them.
    const platform::PlistValue* theDict = nullptr;
};
// scannerStatus receives this block without a ScannerObjectInfo, so `object` and `sessionID` are
// what tell it which device and session are meant.
struct ICD_ScannerStatusPB {
    ICDHeader header;
    ICAObject object = 0;
    std::uint32_t sessionID = 0;
    std::uint32_t status = 0;
};
// Has the same fields as the open-session block but is a type of its own, so the compiler rejects
// one where the other is expected.
struct ICD_ScannerStartPB {
    ICDHeader header;
    ICAObject object = 0;
    std::uint32_t sessionID = 0;
};

struct ICAMessage {
    OSType messageType = 0;
    std::uint32_t startByte = 0;
    // A bare pointer with its length in dataSize; the message does not own the buffer.
    void* dataPtr = nullptr;
    std::uint32_t dataSize = 0;
    std::uint32_t dataType = 0;  // the word after the size; answers go here too
};
struct ICD_ObjectSendMessagePB {
    ICDHeader header;
    ICAObject object = 0;
    std::uint32_t connectionID = 0;
    ICAMessage message;
    std::uint32_t totalDataSize = 0;
    std::uint32_t result = 0;
};
using ICDCompletion = void (*)(ICDHeader* pb);

// notificationDictionary must be set before sending, or both send functions return -50. The block
// does not own the dictionary. HostSide::sendNotification gets the block by reference, so it can
// write replyCode for a sender that waits.
struct ICD_ScannerSendNotificationPB {
    ICDHeader header;
    platform::PlistValue* notificationDictionary = nullptr;
    std::int32_t replyCode = 0;
};

// The module's callbacks, in the host's slot order (0..23).
struct ScannerCallbackFunctions {
    // Position is the contract here: inserting or reordering a member shifts the slots after it.
    // The global table starts zeroed, so a slot the module leaves out is null and has to be tested
    // before it is called.
    OSErr (*scannerOpenUSBDevice)(std::uint32_t locationID, ScannerObjectInfo* newInfo);  // 0
    OSErr (*scannerOpenUSBDeviceWithIORegPath)(std::uint32_t locationID, const char* path,
                                               ScannerObjectInfo* newInfo);  // 1
    OSErr (*scannerCloseDevice)(ScannerObjectInfo* info);                    // 2
    OSErr (*scannerPeriodicTask)(ScannerObjectInfo* info);                   // 3
    OSErr (*scannerGetObjectInfo)(const ScannerObjectInfo* parent, std::uint32_t index,
                                  ScannerObjectInfo* newInfo);                       // 4
    OSErr (*scannerCleanup)(ScannerObjectInfo* info);                                // 5
    // The block is untyped here, as in slots 7 and 16, so the compiler cannot check that both
    // sides mean the same structure.
    OSErr (*scannerGetPropertyData)(const ScannerObjectInfo* info, void* pb);        // 6
    OSErr (*scannerSetPropertyData)(const ScannerObjectInfo* info, const void* pb);  // 7
    // The offset has 32 bits, so it cannot address data past 4 GiB even where dataSizeLarge
    // reports more. `length` is a pointer, which lets the callback hand a count back.
    OSErr (*scannerReadFileData)(const ScannerObjectInfo* info, std::uint32_t dataType,
                                 char* buffer, std::uint32_t offset,
                                 std::uint32_t* length);  // 8
    OSErr (*scannerWriteFileData)(const ScannerObjectInfo* info, const char* path,
                                  std::uint32_t dataType, char* buffer, std::uint32_t offset,
                                  std::uint32_t* length);  // 9
    OSErr (*scannerSendMessage)(const ScannerObjectInfo* info, ICD_ObjectSendMessagePB* pb,
                                ICDCompletion completion);  // 10
    // Takes a PlistValue like the other dictionary callbacks, despite the CFDictionary in its
    // name.
    OSErr (*scannerAddPropertiesToCFDictionary)(ScannerObjectInfo* info,
                                                platform::PlistValue* dict);  // 11
    OSErr (*scannerOpenUSBDeviceWithIORegPathAndLocation)(std::uint32_t locationID,
                                                          const char* path,
                                                          ScannerObjectInfo* newInfo);  // 12
    OSErr (*scannerOpenFireWireDevice)(std::uint64_t guid, const char* ioRegPath,
                                       ScannerObjectInfo* newInfo);  // 13
    // Slot 14.
    OSErr (*scannerOpenSession)(const ScannerObjectInfo* info, ICD_ScannerOpenSessionPB* pb);
    OSErr (*scannerCloseSession)(const ScannerObjectInfo* info,
                                 ICD_ScannerCloseSessionPB* pb);          // 15
    OSErr (*scannerInitialize)(const ScannerObjectInfo* info, void* pb);  // 16
    OSErr (*scannerGetParameters)(const ScannerObjectInfo* info,
                                  ICD_ScannerGetParametersPB* pb);  // 17
    OSErr (*scannerSetParameters)(const ScannerObjectInfo* info,
                                  ICD_ScannerSetParametersPB* pb);                 // 18
    OSErr (*scannerStatus)(ICD_ScannerStatusPB* pb);                               // 19
    OSErr (*scannerStart)(const ScannerObjectInfo* info, ICD_ScannerStartPB* pb);  // 20
    // The variant with the 2 comes before the plain one. Both have the same signature, so swapping
    // them would compile without a warning.
    OSErr (*scannerOpenTCPIPDevice2)(const platform::PlistValue* params,
                                     ScannerObjectInfo* newInfo);  // 21
    OSErr (*scannerOpenTCPIPDevice)(const platform::PlistValue* params,
                                    ScannerObjectInfo* newInfo);                          // 22
    OSErr (*scannerOpenMassStorageDevice)(const char* path, ScannerObjectInfo* newInfo);  // 23
};

// A plain global without a lock: fill it before another thread can read it.
extern ScannerCallbackFunctions gICDScannerCallbackFunctions;
// ICD_ScannerMain passes its own arguments straight to HostSide::run and does not store them in
// these two.
extern int gArgc;
extern char** gArgv;

// A colour space as the host hands it out: a value, nothing to release.
struct ICDColorSpace {
    enum class Model { Gray, RGB, CMYK };
    // ICDCreateColorSpace derives this from the sample count alone; bitsPerPixel is carried along
    // unchecked, so 8 bits with 3 samples is still RGB.
    Model model = Model::Gray;
    std::uint32_t samples = 0;
    std::uint32_t bitsPerPixel = 0;
};

// Runs the host's loop with the installed host side; its result is the exit status.
int ICD_ScannerMain(int argc, char** argv);
OSErr ICDConnectUSBDevice(std::uint32_t locationID);
// `parent` and `newObject` are required, and a null in either gives -50 without reaching the host
// side. `index` is passed on unchecked.
OSErr ICDScannerNewObjectInfoCreated(const ScannerObjectInfo* parent, std::uint32_t index,
                                     ICAObject* newObject);
OSErr ICDSendNotification(ICD_ScannerSendNotificationPB* pb);
OSErr ICDSendNotificationAndWaitForReply(ICD_ScannerSendNotificationPB* pb);
// The result depends on the first two arguments only; the device object, the sync mode, the
// profile and the path are ignored.
ICDColorSpace ICDCreateColorSpace(std::uint32_t bitsPerPixel, std::uint32_t samples,
                                  ICAObject deviceObject, const std::string& colorSyncMode,
                                  const void* abstractProfile,
                                  const std::string& temporaryProfilePath);
// Unlike the band function in BandInfo.h, this records no pixel type, component count or bit
// depth. It returns -50 and adds nothing when `dict` is not a dictionary or when dataSize is above
// 0 with null data.
OSErr ICDAddImageInfoToNotificationDictionary(platform::PlistValue& dict, std::uint32_t width,
                                              std::uint32_t height, std::uint32_t bytesPerRow,
                                              std::uint32_t startRow, std::uint32_t rows,
                                              std::uint32_t dataSize, const void* data);

namespace platform::icahost {

// What runs the loop and receives what the module sends. One per process at a time.
class HostSide {
public:
    // setHostSide keeps a bare pointer, so remove the object with setHostSide(nullptr) before
    // destroying it, and only once no host function is still using it.
    virtual ~HostSide() = default;
    virtual int run(int argc, char** argv) = 0;
    virtual OSErr connectUSBDevice(std::uint32_t locationID) = 0;
    // Reached through ICDScannerNewObjectInfoCreated, which has already refused null pointers, so
    // an implementation called that way may use both directly.
    virtual OSErr newObjectInfoCreated(const ScannerObjectInfo* parent, std::uint32_t index,
                                       ICAObject* newObject) = 0;
    // wait: the sender waits for the reply code.
    virtual OSErr sendNotification(ICD_ScannerSendNotificationPB& pb, bool wait) = 0;
};

// Installs the host side (not owned); nullptr removes it. Without one, ICD_ScannerMain
// returns 1 and the other host functions answer -50.
void setHostSide(HostSide* side);

}  // namespace platform::icahost
