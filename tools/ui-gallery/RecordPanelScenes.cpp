// The editor's record panels: each of the eight record kinds over a sample record, then the
// membership sheet on the fax group's panel. Each window writes its screenshot when shown.
#include <QApplication>
#include <QTimer>

#include "Contavel/AddBookClass/PanelController/MRVMemberPanelController.h"
#include "Contavel/AddBookClass/PanelController/MRVRecordPanelController.h"
#include "Contavel/AddBookClass/testing/MRVFakeDocument.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "GalleryScenes.h"
#include "platform/bundle/Bundle.h"

namespace gallery {

namespace {

using Pointer = MRVAddressRecordPointer;

// Makes a record of kind T, gives it its number and name, and only then hands it to the document.
// The returned pointer refers to the same record, so callers can go on to set the fields of that
// kind.
template <class T>
std::shared_ptr<T> sample(MRVFakeDocument& document, std::int32_t number, const char* name) {
    auto record = T::create();
    record->setNumber(number);
    record->setName(std::string(name));
    document.adopt(record);
    return record;
}

// A small address book: addresses of every kind, groups holding some of them.
void fillSampleBook(MRVFakeDocument& document) {
    // Four addresses in each of three kinds. Numbers repeat across kinds, so fax, e-mail and
    // PC-Fax addresses each have a 1 to 4.
    for (int i = 1; i <= 4; ++i) {
        auto fax = sample<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>(
            document, i, ("Branch office " + std::to_string(i)).c_str());
        // Adding to 600 keeps the ending three digits wide: the numbers run from 0312345601 to
        // 0312345604.
        fax->setFaxNumber("0312345" + std::to_string(600 + i));
        auto mail = sample<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>(
            document, i, ("Sales " + std::to_string(i)).c_str());
        mail->setMailAddress("sales" + std::to_string(i) + "@example.com");
        auto pc = sample<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>(
            document, i, ("Customer " + std::to_string(i)).c_str());
        pc->setFaxNumber("0451234" + std::to_string(500 + i));
    }
    auto faxGroup = sample<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>(document, 1, "Branches");
    auto mailGroup =
        sample<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>(document, 1, "Sales team");
    auto pcGroup = sample<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>(document, 1, "Customers");
    // Read after the loop above, so the address lists are already filled.
    auto& data = document.controller.currentData();
    // The first two of the four addresses join each group. The other two stay outside, which
    // leaves the membership sheet something to offer.
    for (int i = 0; i < 2; ++i) {
        faxGroup->members().insert(data.deviceFaxAddrs()[static_cast<std::size_t>(i)]);
        mailGroup->members().insert(data.deviceEmailAddrs()[static_cast<std::size_t>(i)]);
        pcGroup->members().insert(data.myFaxAddrs()[static_cast<std::size_t>(i)]);
    }
    // Number and name are all this record gets; it is there so that the contact panel has a record
    // to show.
    auto contact =
        sample<comKorvalenNdLoomfieldScannerMRVDeviceContactAddress>(document, 7, "Front desk");
    (void)contact;
    // The one server record, with its connection fields filled in so that the panel shows no empty
    // ones among them.
    auto server = sample<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>(document, 3, "Scans");
    server->setServerType(kMRVServerTypeSMB);
    server->setServer(std::string("fileserver.example"));
    server->setShare(std::string("scans"));
    server->setPath(std::string("incoming"));
    server->setUser(std::string("scanner"));
    // The setter is given the result of encryptedData, not the plain text.
    server->setPassword(comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine::encryptedData(
        std::string("sample")));
    server->setServerPort(139);
}

// Has to run before the document and panels are made. The bundle is set only when there is none
// yet, while the globals are initialized on each call.
void useEditorBundle() {
    if (!platform::mainBundle()) {
        platform::setMainBundle({"com.korvalen.nd.loomfield.app.ContavelZU", MFP_CONTAVEL_BUNDLE});
    }
    comKorvalenNdLoomfieldScannerMRVAddressGlobals::initializeGlobals();
}

// Needs at least one record of the kind in the document; fillSampleBook adds one or more for each
// of the eight kinds shown.
Pointer firstOf(MRVFakeDocument& document, const MRVRecordKind& kind) {
    return document.controller.recordPoolOfClass(kind).at(0);
}

// The fax group's panel with the membership sheet on it.
void showMembershipSheet(MRVFakeDocument& document) {
    const auto& kind = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::classKind();
    auto panel = MRVRecordPanelController::recordPanelForClass(&kind);
    auto group = firstOf(document, kind);
    // The group is loaded before the window is shown, so the first drawing already has its
    // contents.
    panel->beginEditing(group, nullptr, &document);
    panel->window()->show();
    // Draws the panel before the sheet goes over it.
    QApplication::processEvents();
    auto sheet = MRVMemberPanelController::memberPanelForGroup(true);
    auto members = panel->members();
    // Queued first because the next call blocks until the sheet ends. Capturing the local by
    // reference works since it outlives that call. The sheet is cancelled this way even when a
    // script is playing.
    QTimer::singleShot(0, [&sheet] { sheet->btnCancel(); });
    // The sheet starts from the panel's present members and candidates and is attached to the
    // panel's window.
    sheet->runModalWithRecord_current_candidates_parent(group, members, panel->memberCandidates(),
                                                        panel->window());
    panel->endEditing(0);
    panel->window()->close();
}

}  // namespace

// Ignores whether to stay open: each panel is closed before the next one appears. The document is
// shared by all panels and lives until the last of them has finished editing.
void showRecordPanels(bool) {
    useEditorBundle();
    MRVFakeDocument document;
    fillSampleBook(document);
    // The order here is the order in which the panels appear.
    const MRVRecordKind* kinds[] = {
        &comKorvalenNdLoomfieldScannerMRVDeviceContactAddress::classKind(),
        &comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::classKind(),
        &comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::classKind(),
        &comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::classKind(),
        &comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::classKind(),
        &comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::classKind(),
        &comKorvalenNdLoomfieldScannerMRVMyFaxAddress::classKind(),
        &comKorvalenNdLoomfieldScannerMRVMyFaxGroup::classKind(),
    };
    for (const MRVRecordKind* kind : kinds) {
        auto panel = MRVRecordPanelController::recordPanelForClass(kind);
        // A kind without a panel is passed over and the rest are still shown.
        if (!panel) continue;
        panel->beginEditing(firstOf(document, *kind), nullptr, &document);
        panel->window()->show();
        // Without this the window would be closed again before it had been drawn.
        QApplication::processEvents();
        // Editing ends before the window closes, so the panel is done with the record by then.
        panel->endEditing(0);
        panel->window()->close();
    }
    // Comes last and opens the fax group's panel a second time, now with the sheet on it.
    showMembershipSheet(document);
}

}  // namespace gallery
