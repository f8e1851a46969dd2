/*
 * Holds one set of button titles and pasteboard type names in a function-local static, fills it
 * once from the main bundle and hands the strings out by reference. The main bundle must be set
 * before initializeGlobals runs. Nothing here locks, so other threads should read the strings only
 * after that call has returned.
 */
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"

#include "FWKCTVCommon/Classes/MRVBundleTexts.h"
#include "platform/bundle/Bundle.h"

namespace {

struct Globals {
    bool initialized = false;
    std::string ok, cancel, yes, no;
    std::string deviceFax, deviceEmail, deviceContact, deviceServer, myFax;
    std::string listViewIndexes, memberListIndexes;
};

Globals& globals() {
    static Globals values;
    return values;
}

}  // namespace

void comKorvalenNdLoomfieldScannerMRVAddressGlobals::initializeGlobals() {
    Globals& g = globals();
    if (g.initialized) return;
    // Set before the bundle is read, so a first call without a main bundle is final: the titles
    // stay empty and the types start at ".Pboard." with no identifier in front.
    g.initialized = true;
    const platform::BundleInfo bundle = platform::mainBundle().value_or(platform::BundleInfo{});
    g.ok = mrvTextOrEmpty(bundle, "IDOK");
    g.cancel = mrvTextOrEmpty(bundle, "IDCANCEL");
    g.yes = mrvTextOrEmpty(bundle, "IDYES");
    g.no = mrvTextOrEmpty(bundle, "IDNO");
    const std::string& id = bundle.identifier;
    g.deviceFax = id + ".Pboard.DeviceFax";
    g.deviceEmail = id + ".Pboard.DeviceEmail";
    g.deviceContact = id + ".Pboard.DeviceContact";
    g.deviceServer = id + ".Pboard.DeviceServer";
    g.myFax = id + ".Pboard.MyFax";
    g.listViewIndexes = id + ".Pboard.ListViewIndexes";
    g.memberListIndexes = id + ".Pboard.MemberListIndexes";
}

// The accessors refer to the static itself, so a reference taken early shows the values once they
// are set.
const std::string& OKButtonLabel() { return globals().ok; }
const std::string& CancelButtonLabel() { return globals().cancel; }
const std::string& YesButtonLabel() { return globals().yes; }
const std::string& NoButtonLabel() { return globals().no; }
const std::string& deviceFaxPboardType() { return globals().deviceFax; }
const std::string& deviceEmailPboardType() { return globals().deviceEmail; }
const std::string& deviceContactPboardType() { return globals().deviceContact; }
const std::string& deviceServerPboardType() { return globals().deviceServer; }
const std::string& myFaxPboardType() { return globals().myFax; }
const std::string& listViewIndexesPboardType() { return globals().listViewIndexes; }
const std::string& memberListIndexesPboardType() { return globals().memberListIndexes; }
