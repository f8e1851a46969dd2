// Scan parameters: capability records of the selected functional unit, vendor features, the
// host's get- and set-parameters calls and the scan settings they leave.
#include <algorithm>
#include <cmath>
#include <thread>

#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRVImageFileProvider/comKorvalenNdLoomfieldScannerMRVImageFileProvider.h"
#include "Vantriel/ImageCapture/MRVPlistReading.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"
#include "platform/icahost/DocumentTypes.h"

using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;
using platform::PlistValue;

namespace {

constexpr std::int32_t kScanCancelled = 1039;
constexpr std::int32_t kScannerJobCancelled = 1040;
constexpr OSErr kUserCanceledErr = -128;
constexpr OSErr kScannerBusyErr = -36;

// A missing type and a type that is not a string both give null, so callers need a single check
// before they compare names.
const std::string* typeOf(const PlistValue& record) {
    const auto* type = record.find("type");
    return type ? type->asString() : nullptr;
}

// The current value of a record of a known type; none for any other.
std::optional<PlistValue> currentOf(const PlistValue& record) {
    const auto* type = typeOf(record);
    if (!type) return std::nullopt;
    if (*type == "TWON_ONEVALUE") {
        if (const auto* v = record.find("value")) return *v;
    } else if (*type == "TWON_ENUMERATION") {
        // Here "value" holds the list of choices and "current" a zero-based index into it. With
        // the list 1, 8, 24 and a current of 1 the result is 8.
        const auto* list = record.find("value");
        auto index = plistNumber(record.find("current"));
        // An index below zero or at or past the end of the list gives no value, which keeps the
        // element access below within bounds.
        if (!list || !list->asArray() || !index || *index < 0 ||
            *index >= static_cast<double>(list->asArray()->size()))
            return std::nullopt;
        return (*list->asArray())[static_cast<std::size_t>(*index)];
    } else if (*type == "TWON_RANGE") {
        // A range keeps the value itself in "current", not an index as an enumeration does.
        if (const auto* v = record.find("current")) return *v;
    }
    return std::nullopt;
}

// Lets getValueForVendorFeature tell a record it must pass over from one of a known type that
// merely has no readable value; currentOf answers none for both.
bool isKnownType(const PlistValue& record) {
    const auto* type = typeOf(record);
    return type &&
           (*type == "TWON_ONEVALUE" || *type == "TWON_ENUMERATION" || *type == "TWON_RANGE");
}

// Enumeration and range records take the incoming value as their current one when allowed.
void applyCurrent(PlistValue& stored, const PlistValue& incoming) {
    // The stored record's type decides how the value is applied. The incoming record needs no type
    // of its own, just a number under "value"; without one the stored record stays as it was.
    const auto* type = typeOf(stored);
    auto value = plistNumber(incoming.find("value"));
    if (!type || !value) return;
    if (*type == "TWON_ENUMERATION") {
        const auto* list = stored.find("value");
        if (!list || !list->asArray()) return;
        for (std::size_t i = 0; i < list->asArray()->size(); ++i) {
            // Choices are compared as numbers, but the position is what gets stored: 24 in the
            // list 1, 8, 24 sets "current" to 2. A number not in the list, such as 16, changes
            // nothing.
            auto element = plistNumber(&(*list->asArray())[i]);
            if (element && *element == *value) {
                stored.set("current", PlistValue::integer(static_cast<std::int64_t>(i)));
                return;
            }
        }
    } else if (*type == "TWON_RANGE") {
        // Both bounds belong to the range. With 50 to 600, a wanted 600 is taken, while 49 or 1200
        // leaves the current value alone.
        auto low = plistUnsigned(stored.find("min"));
        auto high = plistUnsigned(stored.find("max"));
        auto wanted = plistUnsigned(incoming.find("value"));
        if (low && high && wanted && *wanted >= *low && *wanted <= *high)
            stored.set("current", *incoming.find("value"));
    }
}

// Accepts the result of a find directly, null included, and keeps "not given" apart from a given
// 0. Callers with a fallback of their own depend on that difference.
std::optional<double> currentNumberOf(const PlistValue* record) {
    if (!record) return std::nullopt;
    auto current = currentOf(*record);
    return current ? plistNumber(&*current) : std::nullopt;
}

}  // namespace

// The pointer leads into functionalUnitSettings_ itself, so edits made through it change the
// stored capabilities. A missing entry or one that is not a dictionary gives null, which callers
// must check.
PlistValue* VirtualScanner::selectedUnit() {
    auto* units = functionalUnitSettings_.asDictionary();
    auto it = units->find(selectedFunctionalUnitTypeString_);
    return it == units->end() || !it->second.asDictionary() ? nullptr : &it->second;
}

const PlistValue* VirtualScanner::selectedUnit() const {
    const auto* unit = functionalUnitSettings_.find(selectedFunctionalUnitTypeString_);
    return unit && unit->asDictionary() ? unit : nullptr;
}

// The unit is passed in, so units other than the selected one can be queried too; readUnitLimits
// does so for both of its units. A null unit or an empty key simply gives no value, which spares
// callers the check.
std::optional<PlistValue> VirtualScanner::getValueForKey_withDictionary(const std::string& key,
                                                                        const PlistValue* unit) {
    if (key.empty() || !unit) return std::nullopt;
    const auto* record = unit->find(key);
    return record ? currentOf(*record) : std::nullopt;
}

std::optional<PlistValue> VirtualScanner::getValueForKey(const std::string& key) const {
    return getValueForKey_withDictionary(key, selectedUnit());
}

// A missing record, an unreadable one and a true 0 all come out as 0. Use getValueForKey where the
// difference matters.
double VirtualScanner::currentNumber(const char* key) const {
    auto value = getValueForKey(key);
    return value ? plistNumber(&*value).value_or(0) : 0;
}

// This getter and those below read the selected unit's records at the time of the call, so their
// answers change when another functional unit is selected or the host sets a new value.
std::uint32_t VirtualScanner::bitDepth() const {
    return static_cast<std::uint32_t>(currentNumber("ICAP_BITDEPTH"));
}
std::uint32_t VirtualScanner::pixelType() const {
    return static_cast<std::uint32_t>(currentNumber("ICAP_PIXELTYPE"));
}
double VirtualScanner::xResolution() const { return currentNumber("ICAP_XRESOLUTION"); }
double VirtualScanner::yResolution() const { return currentNumber("ICAP_YRESOLUTION"); }
double VirtualScanner::xNativeResolution() const { return currentNumber("ICAP_XNATIVERESOLUTION"); }
double VirtualScanner::yNativeResolution() const { return currentNumber("ICAP_YNATIVERESOLUTION"); }
double VirtualScanner::physicalWidth() const { return currentNumber("ICAP_PHYSICALWIDTH"); }
double VirtualScanner::physicalHeight() const { return currentNumber("ICAP_PHYSICALHEIGHT"); }

// Merges one capability from the host's dictionary into the selected unit. A key the host did not
// send leaves the unit untouched.
void VirtualScanner::setValueForKey_fromDictionary(const std::string& key,
                                                   const PlistValue* incoming) {
    if (key.empty() || !incoming) {
        MRV_LOG_ERROR("Error: invalid param");
        return;
    }
    const auto* record = incoming->find(key);
    auto* unit = selectedUnit();
    if (!record || !unit) return;
    auto* entries = unit->asDictionary();
    auto stored = entries->find(key);
    if (stored == entries->end()) {
        // A capability the unit does not list yet is added exactly as the host sent it, with no
        // check against a list or range.
        unit->set(key, *record);
        return;
    }
    const auto* type = typeOf(stored->second);
    // A single value has no limits to protect, so the whole record is replaced. Enumerations and
    // ranges keep their list or bounds and change just their current choice, through applyCurrent.
    if (type && *type == "TWON_ONEVALUE")
        stored->second = *record;
    else
        applyCurrent(stored->second, *record);
}

// Vendor features are a list of records that carry their name under "feature", so the lookup is a
// linear search. The first record with the name and a known type decides the answer, even if its
// value turns out to be unreadable.
std::optional<PlistValue> VirtualScanner::getValueForVendorFeature(
    const std::string& feature) const {
    const auto* unit = selectedUnit();
    if (!unit || unit->asDictionary()->empty() || feature.empty()) {
        MRV_LOG_ERROR("Error: invalid param");
        return std::nullopt;
    }
    const auto* features = unit->find("vendor features");
    if (!features || !features->asArray()) return std::nullopt;
    for (const auto& record : *features->asArray()) {
        const auto* name = record.find("feature");
        if (!name || !name->asString() || *name->asString() != feature || !isKnownType(record))
            continue;
        return currentOf(record);
    }
    return std::nullopt;
}

// Updates the selected unit's vendor features from the host's list. Both lists must exist and be
// non-empty, otherwise an error is logged and nothing changes.
void VirtualScanner::setValuesForVendorFeaturesFromDictionary(const PlistValue* incoming) {
    if (!incoming) {
        MRV_LOG_ERROR("Error: invalid param");
        return;
    }
    auto* unit = selectedUnit();
    const auto* given = incoming->find("vendor features");
    auto* storedList = unit ? unit->asDictionary() : nullptr;
    // Without a unit there is no dictionary to take an iterator from, so a default one stands in.
    // The condition below tests storedList first and therefore never compares that placeholder.
    auto stored = storedList ? storedList->find("vendor features") : decltype(storedList->end()){};
    if (!given || !given->asArray() || given->asArray()->empty() || !storedList ||
        stored == storedList->end() || !stored->second.asArray() ||
        stored->second.asArray()->empty()) {
        MRV_LOG_ERROR("Error: invalid inputVendorFeatures or currentVendorFeatures");
        return;
    }
    // The loop runs over the unit's own features, so a name the unit lacks is ignored. This
    // differs from setValueForKey_fromDictionary, which adds unknown keys.
    for (auto& feature : *stored->second.asArray()) {
        const auto* name = feature.find("feature");
        if (!name || !name->asString()) continue;
        // If the host names a feature twice, its first record is the one used.
        auto match = std::find_if(
            given->asArray()->begin(), given->asArray()->end(), [&](const PlistValue& record) {
                const auto* n = record.find("feature");
                return n && n->asString() && *n->asString() == *name->asString();
            });
        if (match == given->asArray()->end()) continue;
        const auto* type = typeOf(feature);
        if (type && *type == "TWON_ONEVALUE") {
            // Copying the value alone keeps the stored name and type, so the host's record may
            // leave out its type.
            if (const auto* value = match->find("value")) feature.set("value", *value);
        } else {
            applyCurrent(feature, *match);
        }
    }
}

// ICAP_THRESHOLD is not among these keys: applyScanSettings reads it from the area for the coming
// scan and leaves the unit's record alone. An area without vendor features causes a logged error
// in the last call but no change.
void VirtualScanner::updateScanParamsUsingValuesInDictionary(const PlistValue* area) {
    if (!area) {
        MRV_LOG_ERROR("Error: invalid param");
        return;
    }
    for (const char* key : {"ICAP_BITDEPTH", "ICAP_PIXELTYPE", "ICAP_UNITS", "ICAP_XRESOLUTION",
                            "ICAP_YRESOLUTION", "ICAP_XSCALING", "ICAP_YSCALING"})
        setValueForKey_fromDictionary(key, area);
    setValuesForVendorFeaturesFromDictionary(area);
}

// Answers the host by putting the selected unit's records under "device". If no unit is found the
// dictionary stays as it was and the call still returns 0. A bad block gives -50 here but -1 in
// setSelectedFunctionalUnitParams.
OSErr VirtualScanner::getSelectedFunctionalUnitParams(ICD_ScannerGetParametersPB* pb) {
    if (!pb || !pb->theDict || !pb->theDict->asDictionary()) {
        MRV_LOG_ERRORF("%s:%d : parameter ERROR", __FILE__, __LINE__);
        return -50;
    }
    if (const auto* unit = selectedUnit()) pb->theDict->set("device", *unit);
    MRV_LOG_DEBUGF("Parameters Sent:%s\n", plistDescription(*pb->theDict).c_str());
    return 0;
}

// Handles two kinds of request: an area that names a functional unit switches to it, while another
// area updates capabilities and scan settings. A block without a usable area is accepted with 0
// and changes nothing.
OSErr VirtualScanner::setSelectedFunctionalUnitParams(ICD_ScannerSetParametersPB* pb) {
    if (!pb || !pb->theDict || !pb->theDict->asDictionary()) {
        MRV_LOG_ERRORF("%s:%d : parameter ERROR", __FILE__, __LINE__);
        return -1;
    }
    MRV_LOG_DEBUGF("Scan Parameters Passed In:%s\n", plistDescription(*pb->theDict).c_str());
    const auto* area = pb->theDict->find("userScanArea");
    // The area may arrive as a dictionary or inside an array. In an array the second element is
    // the area, so one with fewer than two elements counts as having none.
    if (area && area->asArray())
        area = area->asArray()->size() < 2 ? nullptr : &(*area->asArray())[1];
    if (!area || !area->asDictionary()) return 0;
    // A unit change ends the call, and other values in the same area are not applied. The host has
    // to send them in a later call, when they land in the newly selected unit.
    if (area->find("selectedFunctionalUnitType")) {
        selectFunctionalUnit(*area);
        return 0;
    }
    updateScanParamsUsingValuesInDictionary(area);
    applyScanSettings(*area);
    // This test needs the flag and the format that applyScanSettings has just stored, so it must
    // come after it. A refusal with -50 therefore leaves the new values in place.
    if (sendProgressNotificationsWithoutData_ && !isDocumentUTI_ICA_RAW() &&
        !comKorvalenNdLoomfieldScannerMRVImageFileProvider::canWriteDocumentType(documentUTI_)) {
        MRV_LOG_ERRORF("no writer for the document format %s", documentUTI_.c_str());
        return -50;
    }
    return 0;
}

void VirtualScanner::selectFunctionalUnit(const PlistValue& area) {
    MRV_LOG_DEBUG("    Changing Functional Unit\n");
    auto number = plistNumber(area.find("selectedFunctionalUnitType"));
    if (!number) return;
    // The number becomes the text key under which overwriteFunctionalUnitsInformation stored the
    // unit, for example 3 becomes "3" and its delay is found under "3-Delay".
    const auto unit = std::to_string(static_cast<long>(*number));
    // Selecting the current unit again returns before the delay, so repeated requests do not wait.
    if (unit == selectedFunctionalUnitTypeString_) return;
    selectedFunctionalUnitTypeString_ = unit;
    auto delay = plistNumber(functionalUnitSettings_.find(unit + "-Delay"));
    if (!delay || *delay <= 0) return;
    // The delay is in seconds and blocks the calling thread. A sleeper, when set, takes the place
    // of the real wait.
    if (sleeper_)
        sleeper_(std::chrono::duration<double>(*delay));
    else
        std::this_thread::sleep_for(std::chrono::duration<double>(*delay));
}

// Rebuilds the scan settings from the area. Flags, texts and metadata that are absent fall back to
// defaults rather than keeping the previous scan's values; the entries of scanImageSettings_ are
// the exception.
void VirtualScanner::applyScanSettings(const PlistValue& area) {
    auto flag = [&](const char* key) { return plistBool(area.find(key)).value_or(false); };
    auto text = [&](const char* key) {
        const auto* value = area.find(key);
        return value && value->asString() ? *value->asString() : std::string();
    };
    sendProgressNotificationsWithOverviewData_ = flag("progressNotificationWithData");
    sendProgressNotificationsWithoutData_ = flag("progressNotificationNoData");
    sendProgressNotificationsWithScanData_ = flag("progressNotificationWithScanData");
    maxProgressBandSize_ =
        plistUnsigned(area.find("progressNotificationWithScanDataMaxBandSize")).value_or(0x80000);
    duplexRequest_ = false;
    if (auto duplex = currentNumberOf(area.find("CAP_DUPLEXENABLED")))
        duplexRequest_ = *duplex != 0;
    // The unit's threshold is the fallback and the area's record wins when it holds a number,
    // including 0. The given threshold is not written back, so the next area without one uses the
    // unit's again.
    double threshold = currentNumber("ICAP_THRESHOLD");
    if (auto given = currentNumberOf(area.find("ICAP_THRESHOLD"))) threshold = *given;
    bwThreshold_ = convertThreshold(threshold);
    colorSyncMode_ = text("ColorSyncMode");
    documentName_ = text("document name");
    documentFolderPath_ = text("document folder");
    documentUTI_ = text("document format");
    // The test is for the key, not for its text: a format sent as an empty string stays empty, and
    // TIFF is filled in just when the key is absent.
    if (!area.find("document format") && sendProgressNotificationsWithoutData_)
        documentUTI_ = kUTTypeTIFF;
    documentExtension_ = text("document extension");
    // Derived from documentUTI_, so it must follow the format default above: with no format given,
    // public.tiff leads to "tiff". A type without a known extension gives an empty one.
    if (!area.find("document extension") && sendProgressNotificationsWithoutData_)
        documentExtension_ = preferredFilenameExtensionForType(documentUTI_).value_or("");
    const auto* metadata = area.find("metadata");
    scannedImageMetadata_ = metadata ? std::optional<PlistValue>(*metadata) : std::nullopt;
    static constexpr std::pair<const char*, const char*> kAreaKeys[] = {
        {"height", "scanImageHeight"},
        {"width", "scanImageWidth"},
        {"offsetX", "offsetX"},
        {"offsetY", "offsetY"},
        {"evenPageOrientation", "evenPageOrientation"},
        {"oddPageOrientation", "oddPageOrientation"}};
    // Values are copied under the names used by scanImageSettings_, such as "width" to
    // "scanImageWidth". A key the area lacks is skipped, so an earlier value stays until
    // readProperties clears the settings.
    for (const auto& [source, target] : kAreaKeys)
        if (const auto* value = area.find(source)) scanImageSettings_.set(target, *value);
}

// The scale is turned round: 0 gives 255 and 255 gives 0. For 128 the base is about 0.498, its
// power about 0.693, and the product 176.7 is cut to 176.
std::int32_t VirtualScanner::convertThreshold(double threshold) {
    // Outside 0..255 the curve is undefined; such values are clamped into it first.
    const double t = std::clamp(threshold, 0.0, 255.0);
    const double converted = 255.0 * std::pow(1.0 - t / 255.0, 10.0 / 19.0);
    // The cast drops the fraction and does not round. A change to rounding would shift results
    // such as 176.7 by one.
    return std::clamp(static_cast<std::int32_t>(converted), 0, 255);
}

// Both cancel codes, 1039 and 1040, become -128 so that the host sees a cancel by the user. Every
// other nonzero code, negative ones included, is folded into -36.
OSErr VirtualScanner::scanErrToOSErr(std::int32_t scanError) {
    if (scanError == 0) return 0;
    if (scanError == kScanCancelled || scanError == kScannerJobCancelled) return kUserCanceledErr;
    return kScannerBusyErr;
}
