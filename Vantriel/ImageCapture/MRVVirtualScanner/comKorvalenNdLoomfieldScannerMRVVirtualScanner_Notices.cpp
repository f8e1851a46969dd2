// Notices to the host during a scan: warm-up, device error, feeder empty, transaction
// cancelled, and the cancel poll; the scan job's other delegate answers.
#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"

using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;
using platform::PlistValue;

namespace {

PlistValue notificationFor(const ScannerObjectInfo& device, const char* type) {
    return PlistValue::dictionary(
        {{kICANotificationICAObjectKey, PlistValue::integer(device.icaObject)},
         {kICANotificationTypeKey, PlistValue::string(type)}});
}

}  // namespace

// A null subType or error leaves its key out of the dictionary. The notice is one-way: no reply is
// read, so it cannot carry a cancel back. The dictionary is a local that pb points to, so it has
// to live until the send returns.
void VirtualScanner::sendNotification(const char* type, const char* subType, const OSErr* error) {
    if (!deviceObjectInfo_) {
        MRV_LOG_ERROR("Error: invalid param");
        return;
    }
    PlistValue dict = notificationFor(*deviceObjectInfo_, type);
    if (subType) dict.set(kICANotificationSubTypeKey, PlistValue::string(subType));
    if (error) dict.set(kICAErrorKey, PlistValue::integer(*error));
    ICD_ScannerSendNotificationPB pb;
    pb.notificationDictionary = &dict;
    ICDSendNotification(&pb);
}

void VirtualScanner::showWarmUpMsg() {
    sendNotification(kICANotificationTypeDeviceStatusInfo, kICANotificationSubTypeWarmUpStarted,
                     nullptr);
}

void VirtualScanner::doneWarmUpMsg() {
    sendNotification(kICANotificationTypeDeviceStatusInfo, kICANotificationSubTypeWarmUpDone,
                     nullptr);
}

void VirtualScanner::NotifyError(OSErr error) {
    sendNotification(kICANotificationTypeDeviceStatusError, nullptr, &error);
}

void VirtualScanner::NotifyScanCanceled() {
    sendNotification(kICANotificationTypeTransactionCanceled, nullptr, nullptr);
}

void VirtualScanner::feederNoPaperMsg() {
    // The cause travels as the subtype text; unlike NotifyError, no numeric error is added.
    sendNotification(kICANotificationTypeDeviceStatusError, "kICAErrStrDFEmptyErr", nullptr);
}

// Asks the host for a cancel by sending a progress notice without band data and waiting for the
// answer. Without a device object there is nobody to ask, and the scan goes on.
bool VirtualScanner::CheckUserRequestCancel() {
    // A cancel is remembered, so the host is not asked again; a scan that is already done also
    // reads as cancelled.
    if (userRequestCancel_ || scanProcessDone_) return true;
    if (!deviceObjectInfo_) {
        MRV_LOG_ERROR("Error: invalid param");
        return false;
    }
    PlistValue dict = notificationFor(*deviceObjectInfo_, kICANotificationTypeScanProgressStatus);
    ICD_ScannerSendNotificationPB pb;
    pb.notificationDictionary = &dict;
    // A reply code of -128 means cancel. If the send itself fails the reply is not looked at and
    // the flag keeps its value.
    if (ICDSendNotificationAndWaitForReply(&pb) == 0) userRequestCancel_ = pb.replyCode == -128;
    return userRequestCancel_;
}

bool VirtualScanner::IsdeviceScanOutputIsJpeg() {
    // Both ranges include their ends: 20 and 32 count as JPEG, 21 and 31 do not.
    const auto c = scanParam_.imageComposition;
    return (c >= 16 && c <= 20) || (c >= 32 && c <= 36);
}
