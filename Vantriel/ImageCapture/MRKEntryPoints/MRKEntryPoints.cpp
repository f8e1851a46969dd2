/*
 * Implements the callbacks through which the image capture host opens, drives and closes virtual
 * scanners, and publishes them in the host's callback table. An open has the scanner core create
 * an object, fills the host's record and moves the object into a process-wide table guarded by a
 * mutex, which owns it from then on. The record's privateData carries the raw scanner pointer, and
 * later callbacks read it back and hand it to the core. An open must therefore come before the
 * calls that need a scanner. Close takes the object out of the table, clears the pointer and
 * destroys the scanner.
 */
#include "Vantriel/ImageCapture/MRKEntryPoints/MRKEntryPoints.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "Common/MRVUSBDisplayName.h"
#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRKEntryPoints/MRKModelLookup.h"
#include "Vantriel/ImageCapture/MRKEntryPoints/MRKWeakLinks.h"
#include "Vantriel/ImageCapture/MRVCreationDate.h"
#include "Vantriel/ImageCapture/MRVPlistReading.h"
#include "platform/notification/NotificationCenter.h"

// Nothing here creates the table. While the pointer is null, as after MRKDropAllScanners, isOpen
// reports each key as taken, insertScanner refuses, and a close finds nothing to remove.
std::unique_ptr<MRKScannersDictionary> _gScannersDictionary;
std::mutex _gScannersMutex;

namespace {

// Returned for a bad argument, a device that is already open, or a scanner that the core did not
// create.
constexpr OSErr kParamErr = -50;
// Returned when no model name is found or, on the USB and network paths, when the core does not
// load. The FireWire path answers -50 for a core that does not load.
constexpr OSErr kFileNotFoundErr = -43;
// The record's name field keeps its terminator.
constexpr std::size_t kNameBytes = sizeof(ScannerObjectInfo::name) - 1;

// Null until an open calls loadCore. Callbacks that use it without a check first require a scanner
// pointer in the record, and that pointer comes from an open that had the core.
const MRVVirtualScannerCoreFunctions* gCore = nullptr;

// Gives null both for a missing record and for a closed one, so callers need a single test to
// cover the two cases.
void* scannerOf(const ScannerObjectInfo* info) { return info ? info->privateData : nullptr; }

#define MRK_PARAMETER_ERROR() MRV_LOG_ERRORF("%s:%d : parameter ERROR", __FILE__, __LINE__)

// The display name cut to whole characters that fit the name field; the scanner's name when
// nothing is left.
void fillRecord(ScannerObjectInfo& info, void* scanner, const std::string& displayName) {
    // The caller has checked info; gCore is loaded and scanner is not null by the time this runs.
    info.icaObjectInfo.objectType = kICADevice;
    info.icaObjectInfo.objectSubtype = kICADeviceScanner;
    info.privateData = scanner;
    info.flags = 0;
    info.thumbnailSize = 1;
    info.dataSize = 0;
    // The scanner gets the full display name; the cut below affects just the host's record.
    gCore->setDisplayName(scanner, &displayName);
    // The limit counts UTF-8 bytes, not characters, because the record's name field is a byte
    // array. A character that would straddle the limit is left out whole.
    auto shortName = comKorvalenNdLoomfieldScannerMRVStringUtility::
        stringByLimitString_numberOfUtf8ByteMaxLength(displayName, kNameBytes);
    if (!shortName || shortName->empty()) {
        MRV_LOG_ERROR("displayNameShort: inStr is invalid");
        shortName = std::string();
        // The core writes the scanner's own name into the string, and the substr after it keeps
        // the later memcpy inside the name field.
        gCore->name(scanner, &*shortName);
        shortName = shortName->substr(0, kNameBytes);
    }
    // Zeroing the whole field first supplies the terminator and wipes a name left by an earlier
    // use of the record. The copy is at most kNameBytes long, so the last byte stays zero.
    std::memset(info.name, 0, sizeof(info.name));
    std::memcpy(info.name, shortName->data(), shortName->size());
    MRVFillCreationDate(info);
    // Goes last, so the scanner is handed a record whose fields are already filled.
    gCore->setDeviceObjectInfo(scanner, &info);
}

bool loadCore() {
    gCore = loadVirtualScannerCore();
    return gCore != nullptr;
}

// An early test that spares the openers from creating a second scanner for a device in use. It
// drops the lock before returning, so the answer can be out of date by the time of the insert;
// insertScanner checks again.
bool isOpen(const MRKDeviceKey& key) {
    std::lock_guard lock(_gScannersMutex);
    if (!_gScannersDictionary) {
        MRV_LOG_FATAL(" _gScannersDictionary == NULL ERROR");
        // Without a table nothing can be stored, so answering "open" makes the caller give up
        // before it creates a scanner.
        return true;
    }
    return _gScannersDictionary->count(key) != 0;
}

// Inserts unless another open of the same key won the race.
bool insertScanner(const MRKDeviceKey& key, MRKScannerRef& scanner) {
    // The test and the insert share one lock, so of two racing opens with the same key exactly one
    // succeeds. The scanner is moved from on success alone; after false the caller's reference
    // still owns it.
    std::lock_guard lock(_gScannersMutex);
    if (!_gScannersDictionary || _gScannersDictionary->count(key) != 0) return false;
    _gScannersDictionary->emplace(key, std::move(scanner));
    return true;
}

// Installs a created scanner: fills the record and puts it into the table.
OSErr installScanner(const MRKDeviceKey& key, void* created, ScannerObjectInfo* newInfo,
                     const std::string& displayName) {
    // Callers pass the core's result straight in, so a failed creation is dealt with here for the
    // three kinds of connection.
    if (!created) {
        MRV_LOG_FATAL(" vScanner == NULL ERROR");
        return kParamErr;
    }
    // Takes ownership at once, so each return below either leaves the scanner in the table or
    // destroys it when this local goes out of scope.
    MRKScannerRef scanner(created);
    fillRecord(*newInfo, created, displayName);
    if (!insertScanner(key, scanner)) {
        // fillRecord has already stored the pointer, and the scanner is destroyed on return.
        // Clearing it keeps the host from calling back with a dangling pointer.
        newInfo->privateData = nullptr;
        MRV_LOG_FATAL(" newDevice == false ERROR");
        return kParamErr;
    }
    return 0;
}

// Resolves the model first, then the display name, and creates the scanner last, so a device that
// is not supported costs no scanner object. The model goes to the core; the display name goes into
// the record.
OSErr openUSB(std::uint32_t locationID, ScannerObjectInfo* newInfo) {
    if (!loadCore()) return kFileNotFoundErr;
    // Zero names no device: it asks for the first attached one in the matching list. The host is
    // told to connect that location and its status is returned as it is, so this call neither
    // fills newInfo nor adds to the table.
    if (locationID == 0) {
        MRV_LOG_DEBUG("   Special Case locationID is 0");
        const std::uint32_t first = LocationIDOfMatchingUSBDevice();
        return first == 0 ? kParamErr : ICDConnectUSBDevice(first);
    }
    if (!newInfo) return kParamErr;
    auto model = GetProductName_FromUSBLocation(locationID);
    if (!model) {
        MRV_LOG_FATAL("ERROR: can not get model name ");
        return kFileNotFoundErr;
    }
    MRV_LOG_DEBUGF(" modelName = %s", model->c_str());
    auto displayName = GetDisplayName_FromUSBLocation(locationID);
    if (!displayName) {
        MRV_LOG_FATAL("ERROR: can not get display name using OS API, use model name from plist");
        // A missing display name does not fail the open, since the model name is known to be
        // present here.
        displayName = model;
    }
    MRV_LOG_DEBUGF(" displayName = %s", displayName->c_str());
    // The 32-bit location becomes the first alternative of the key variant. A FireWire identifier
    // with the same numeric value uses the 64-bit alternative and so remains a different key.
    if (isOpen(locationID)) {
        MRV_LOG_FATAL(" newDevice == false ERROR");
        return kParamErr;
    }
    const OSErr err =
        installScanner(locationID, gCore->createUSB(locationID, &*model), newInfo, *displayName);
    if (err == 0) MRV_LOG_DEBUGF(" Connect OK: _ICD_ScannerOpenUSBDevice: %x", locationID);
    return err;
}

OSErr _ICD_ScannerOpenUSBDevice(std::uint32_t locationID, ScannerObjectInfo* newInfo) {
    MRV_LOG_DEBUGF("_ICD_ScannerOpenUSBDevice: 0x%x  {{{", locationID);
    const OSErr err = openUSB(locationID, newInfo);
    // Widening the signed status before printing sign-extends it: -50 appears as 0xffffffce and
    // -43 as 0xffffffd5.
    MRV_LOG_DEBUGF("_ICD_ScannerOpenUSBDevice, err = 0x%x }}}", static_cast<unsigned>(err));
    return err;
}

// No model lookup takes place on this path. The name shown to the host is the one the new scanner
// reports for itself.
OSErr openFireWire(std::uint64_t guid, const char* ioRegPath, ScannerObjectInfo* newInfo) {
    if (!newInfo || !loadCore()) return kParamErr;
    if (isOpen(guid)) return kParamErr;
    void* created = gCore->createFireWire(guid, ioRegPath);
    std::string name;
    // After a failed creation the name stays empty; installScanner then returns -50 before it uses
    // the name.
    if (created) gCore->name(created, &name);
    return installScanner(guid, created, newInfo, name);
}

OSErr _ICD_ScannerOpenFWDevice(std::uint64_t guid, const char* ioRegPath,
                               ScannerObjectInfo* newInfo) {
    MRV_LOG_DEBUG("_ICD_ScannerOpenFWDevice {{{");
    const OSErr err = openFireWire(guid, ioRegPath, newInfo);
    MRV_LOG_DEBUGF("_ICD_ScannerOpenFWDevice, err = 0x%x }}}", static_cast<unsigned>(err));
    return err;
}

// Gives an empty string when the key is absent or its value is not a string.
std::string serviceNameOf(const platform::PlistValue& params) {
    const auto* name = params.find(kICABonjourServiceNameKey);
    return name && name->asString() ? *name->asString() : std::string();
}

// The Bonjour service name serves as both the table key and the preferred display name. The model
// is looked up before the core is loaded, so an unknown product ends in -43 whatever newInfo
// holds.
OSErr openNetwork(const platform::PlistValue* params, ScannerObjectInfo* newInfo) {
    if (!params || !params->asDictionary()) {
        MRV_LOG_FATAL("ERROR: paramsRef parameter is invalid ");
        return kFileNotFoundErr;
    }
    MRV_LOG_DEBUGF(" params = %s", plistDescription(*params).c_str());
    auto model = GetProductName_FromNetworkInfoDict(*params);
    if (!model) {
        MRV_LOG_FATAL("ERROR: can not get model name ");
        return kFileNotFoundErr;
    }
    if (!loadCore()) return kFileNotFoundErr;
    if (!newInfo) return kParamErr;
    const std::string service = serviceNameOf(*params);
    if (isOpen(service)) return kParamErr;
    void* created = gCore->createNetwork(params, &*model);
    std::string displayName = service;
    // Without a service name the record shows the scanner's own name, as on the FireWire path.
    if (displayName.empty() && created) gCore->name(created, &displayName);
    return installScanner(service, created, newInfo, displayName);
}

OSErr _ICD_ScannerOpenTCPIPDevice(const platform::PlistValue* params, ScannerObjectInfo* newInfo) {
    MRV_LOG_DEBUG("_ICD_ScannerOpenTCPIPDevice {{{");
    const OSErr err = openNetwork(params, newInfo);
    MRV_LOG_DEBUGF("_ICD_ScannerOpenTCPIPDevice, err = 0x%x }}}", static_cast<unsigned>(err));
    return err;
}

OSErr _ICD_ScannerCloseDevice(ScannerObjectInfo* info) {
    MRV_LOG_DEBUG("_ICD_ScannerCloseDevice {{{");
    // Posted before the record is checked, so observers hear of a close even when the call then
    // fails with -50.
    platform::notification::NotificationCenter::defaultCenter().post("deviceClosed");
    void* scanner = scannerOf(info);
    if (!scanner) {
        MRK_PARAMETER_ERROR();
        return kParamErr;
    }
    MRKScannerRef removed;
    {
        std::lock_guard lock(_gScannersMutex);
        if (_gScannersDictionary) {
            // The table is keyed by device, while the record holds just the pointer, so the entry
            // is found by a linear search.
            for (auto it = _gScannersDictionary->begin(); it != _gScannersDictionary->end(); ++it) {
                if (it->second.get() != scanner) continue;
                // Ownership leaves the map before the erase, otherwise the erase would destroy the
                // scanner under the lock. The loop must stop here because erasing invalidates the
                // iterator.
                removed = std::move(it->second);
                _gScannersDictionary->erase(it);
                break;
            }
        }
    }
    // A stray later call on this record finds no scanner.
    info->privateData = nullptr;
    // The core destroys the scanner here, outside the lock, so a slow teardown does not hold up
    // other opens and closes.
    removed.reset();
    MRV_LOG_DEBUG("_ICD_ScannerCloseDevice }}}");
    return 0;
}

OSErr _ICD_ScannerPeriodicTask(ScannerObjectInfo* info) {
    void* scanner = scannerOf(info);
    if (!scanner) {
        MRK_PARAMETER_ERROR();
        return kParamErr;
    }
    // The outcome is not reported here. The host asks for the button with a
    // kICAMessageGetEventData message, which answerMessage serves.
    gCore->acquireButtonPress(scanner);
    return 0;
}

OSErr _ICD_ScannerGetObjectInfo(const ScannerObjectInfo* parent, std::uint32_t index,
                                ScannerObjectInfo* newInfo) {
    MRV_LOG_DEBUG("_ICD_ScannerGetObjectInfo {{{");
    void* scanner = scannerOf(parent);
    // Requires a device record: a scanned image's record carries the same scanner pointer, but has
    // no children to list.
    if (!scanner || !newInfo || parent->icaObjectInfo.objectType != kICADevice) {
        MRK_PARAMETER_ERROR();
        return kParamErr;
    }
    // Scanned images are offered only once a scan has delivered them.
    if (index >= gCore->numberOfScannedImages(scanner)) {
        MRV_LOG_DEBUG("_ICD_ScannerGetObjectInfo return kICAIndexOutOfRangeErr }}}");
        return kICAIndexOutOfRangeErr;
    }
    const OSErr err = gCore->updateObjectInfo(scanner, newInfo, index);
    MRV_LOG_DEBUGF("_ICD_ScannerGetObjectInfo, err = 0x%x }}}", static_cast<unsigned>(err));
    return err;
}

OSErr _ICD_ScannerCleanup(ScannerObjectInfo*) {
    MRV_LOG_DEBUG("_ICD_ScannerCleanup {{{");
    MRV_LOG_DEBUG("_ICD_ScannerCleanup }}}");
    return 0;
}

// Handles two message types and rejects the rest. The completion runs on the successful paths
// alone; after an error the caller has just the return value and, for an unknown type, the fields
// set at the end.
OSErr answerMessage(const ScannerObjectInfo* info, ICD_ObjectSendMessagePB* pb,
                    ICDCompletion completion) {
    if (!pb) {
        MRV_LOG_FATAL("_ICD_ScannerSendMessage: pb is NULL }}}");
        return kParamErr;
    }
    void* scanner = scannerOf(info);
    if (!scanner) {
        MRK_PARAMETER_ERROR();
        return kParamErr;
    }
    if (pb->message.messageType == kICAMessageScannerOverviewSelected) {
        // The overview overlay yields no image: nothing to send.
        pb->header.err = 0;
        if (completion) completion(&pb->header);
        return 0;
    }
    if (pb->message.messageType == kICAMessageGetEventData) {
        // The size must be exactly four bytes, since the memcpy below writes a 32-bit button
        // number into the caller's buffer.
        if (info->icaObjectInfo.objectType != kICADevice || !pb->message.dataPtr ||
            pb->message.dataSize != sizeof(std::uint32_t)) {
            MRK_PARAMETER_ERROR();
            return kParamErr;
        }
        const std::uint32_t button = gCore->lastButtonPressed(scanner);
        std::memcpy(pb->message.dataPtr, &button, sizeof(button));
        // The button number is given twice, in the buffer and as the data type.
        pb->message.dataType = button;
        pb->header.err = 0;
        if (completion) completion(&pb->header);
        return 0;
    }
    // The unsigned field holds -50 as 0xFFFFFFCE, which reads back as -50 when cast to a signed
    // 32-bit value.
    pb->result = static_cast<std::uint32_t>(static_cast<std::int32_t>(kParamErr));
    pb->header.err = kParamErr;
    MRV_LOG_ERRORF("     _ICD_ScannerSendMessage error %d occured.", kParamErr);
    return kParamErr;
}

OSErr _ICD_ScannerSendMessage(const ScannerObjectInfo* info, ICD_ObjectSendMessagePB* pb,
                              ICDCompletion completion) {
    MRV_LOG_DEBUGF("_ICD_ScannerSendMessage, messageType == 0x%x  {{{",
                   pb ? pb->message.messageType : 0u);
    const OSErr err = answerMessage(info, pb, completion);
    MRV_LOG_DEBUGF("_ICD_ScannerSendMessage, err = 0x%x }}}", static_cast<unsigned>(err));
    return err;
}

OSErr _ICD_ScannerAddPropertiesToCFDictionary(ScannerObjectInfo* info, platform::PlistValue* dict) {
    MRV_LOG_DEBUG("_ICD_ScannerAddPropertiesToCFDictionary {{{");
    void* scanner = scannerOf(info);
    OSErr err = kParamErr;
    // Does not use forward because the dictionary and the record type must be checked too, and the
    // dictionary has to be valid before it is traced.
    if (!scanner || !dict || info->icaObjectInfo.objectType != kICADevice) {
        MRK_PARAMETER_ERROR();
    } else {
        MRV_LOG_DEBUGF(" propDict (before change) = %s", plistDescription(*dict).c_str());
        gCore->addPropertiesToDictionary(scanner, dict);
        MRV_LOG_DEBUGF(" propDict (after change) = %s", plistDescription(*dict).c_str());
        err = 0;
    }
    MRV_LOG_DEBUGF("_ICD_ScannerAddPropertiesToCFDictionary, err = 0x%x }}}",
                   static_cast<unsigned>(err));
    return err;
}

// The common shape: a record with a scanner, else -50; the trace lines carry the status.
template <typename Call>
OSErr forward(const char* name, const ScannerObjectInfo* info, Call call) {
    // The call runs synchronously before this returns, so the lambdas below may capture their
    // arguments by reference.
    MRV_LOG_DEBUGF("%s {{{", name);
    void* scanner = scannerOf(info);
    OSErr err = kParamErr;
    if (!scanner)
        MRK_PARAMETER_ERROR();
    else
        err = call(scanner);
    MRV_LOG_DEBUGF("%s, err = 0x%x }}}", name, static_cast<unsigned>(err));
    return err;
}

OSErr _ICD_ScannerOpenSession(const ScannerObjectInfo* info, ICD_ScannerOpenSessionPB* pb) {
    return forward("_ICD_ScannerOpenSession", info,
                   [&](void* s) { return gCore->openSession(s, pb); });
}

OSErr _ICD_ScannerCloseSession(const ScannerObjectInfo* info, ICD_ScannerCloseSessionPB* pb) {
    return forward("_ICD_ScannerCloseSession", info,
                   [&](void* s) { return gCore->closeSession(s, pb); });
}

OSErr _ICD_ScannerGetParameters(const ScannerObjectInfo* info, ICD_ScannerGetParametersPB* pb) {
    // Checked ahead of forward because the lambda reads pb->theDict. A null block therefore gives
    // kICAParamErr, not -50, even if the record is null as well.
    if (!pb) return kICAParamErr;
    return forward("_ICD_ScannerGetParameters", info, [&](void* s) {
        const OSErr err = gCore->getParameters(s, pb);
        if (pb->theDict) MRV_LOG_DEBUGF(" paramDict = %s", plistDescription(*pb->theDict).c_str());
        return err;
    });
}

OSErr _ICD_ScannerSetParameters(const ScannerObjectInfo* info, ICD_ScannerSetParametersPB* pb) {
    return forward("_ICD_ScannerSetParameters", info,
                   [&](void* s) { return gCore->setParameters(s, pb); });
}

// Answers success without looking at its argument, so a null block is accepted.
OSErr _ICD_ScannerStatus(ICD_ScannerStatusPB*) { return 0; }

OSErr _ICD_ScannerStart(const ScannerObjectInfo* info, ICD_ScannerStartPB* pb) {
    return forward("_ICD_ScannerStart", info, [&](void* s) { return gCore->startScanning(s, pb); });
}

// The record is a scanned image's: its private data is the scanner that holds the file.
OSErr _ICD_ScannerReadFileData(const ScannerObjectInfo* info, std::uint32_t, char* buffer,
                               std::uint32_t offset, std::uint32_t* length) {
    // The record goes along with the scanner, so the core can tell which image is being read. The
    // unnamed second argument is ignored.
    return forward("_ICD_ScannerReadFileData", info,
                   [&](void* s) { return gCore->readFileData(s, info, buffer, offset, length); });
}

}  // namespace

void MRKScannerRelease::operator()(void* scanner) const {
    // Runs wherever a MRKScannerRef lets go of a scanner: at a refused insert, a close or the
    // emptying of the table.
    if (scanner && gCore) gCore->destroy(scanner);
}

void MRKFillCallbackTable() {
    // Operations that are not offered are set to null explicitly, so no earlier value can remain
    // in those slots.
    auto& table = gICDScannerCallbackFunctions;
    table.scannerOpenUSBDevice = _ICD_ScannerOpenUSBDevice;
    table.scannerCloseDevice = _ICD_ScannerCloseDevice;
    table.scannerPeriodicTask = _ICD_ScannerPeriodicTask;
    table.scannerGetObjectInfo = _ICD_ScannerGetObjectInfo;
    table.scannerCleanup = _ICD_ScannerCleanup;
    table.scannerGetPropertyData = nullptr;
    table.scannerSetPropertyData = nullptr;
    table.scannerReadFileData = _ICD_ScannerReadFileData;
    table.scannerWriteFileData = nullptr;
    table.scannerSendMessage = _ICD_ScannerSendMessage;
    table.scannerAddPropertiesToCFDictionary = _ICD_ScannerAddPropertiesToCFDictionary;
    table.scannerOpenFireWireDevice = _ICD_ScannerOpenFWDevice;
    table.scannerOpenSession = _ICD_ScannerOpenSession;
    table.scannerCloseSession = _ICD_ScannerCloseSession;
    table.scannerInitialize = nullptr;
    table.scannerGetParameters = _ICD_ScannerGetParameters;
    table.scannerSetParameters = _ICD_ScannerSetParameters;
    table.scannerStatus = _ICD_ScannerStatus;
    table.scannerStart = _ICD_ScannerStart;
    table.scannerOpenTCPIPDevice = _ICD_ScannerOpenTCPIPDevice;
    table.scannerOpenMassStorageDevice = nullptr;
}

void MRKDropAllScanners() {
    std::unique_ptr<MRKScannersDictionary> dropped;
    {
        std::lock_guard lock(_gScannersMutex);
        // The move leaves the global pointer null. No scanner can then be opened until a new
        // dictionary is installed.
        dropped = std::move(_gScannersDictionary);
    }
    dropped.reset();
}
