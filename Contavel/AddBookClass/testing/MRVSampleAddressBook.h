// A sample address book of every kind for the main window's gallery scene, tests and
// benchmark: `perKind` entries of each entry kind, two groups of each group kind, and every
// third entry changed since it was read.
#pragma once

#include <string>

#include "Contavel/AddBookClass/testing/MRVFakeMainWindowDocument.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceContactAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceServerAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxGroup.h"

// Several names share a start: Abel, Abbott and Abu Dhabi Office begin with "Ab", while Kabul has
// "ab" only inside, so prefix and substring searches give different results. The name helper below
// relies on there being twelve.
inline const char* const kMRVSampleNames[] = {
    "Abel",   "Kabul",  "Annette Berger", "Bruno Castell", "Carla Dorn", "Dieter Ernst",
    "Abbott", "Ellery", "Fiona Grant",    "Gustav Hahn",   "Ida Jansen", "Abu Dhabi Office"};

// Adds five entries per step of perKind and then six groups, so perKind 10 makes 56 records. With
// perKind 0 only the groups are added, and no group is given members.
inline void mrvFillSampleAddressBook(MRVFakeMainWindowDocument& document, int perKind) {
    // Repeats the twelve names and appends the index from 12 on, which keeps names distinct within
    // a kind: 0 gives "Abel", 12 gives "Abel 12". The divisor must match the array's length, or
    // the index could run past its end.
    const auto name = [](int i) {
        return std::string(kMRVSampleNames[i % 12]) + (i < 12 ? "" : " " + std::to_string(i));
    };
    for (int i = 0; i < perKind; ++i) {
        // One distinct number per entry, shared by both fax kinds behind different prefixes: entry
        // 0 gets 03115550100 and 04515550100.
        const std::string digits = std::to_string(5550100 + i);
        auto fax = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
        fax->setNumber(i + 1);
        fax->setName(name(i));
        fax->setFaxNumber("0311" + digits);
        auto mail = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create();
        mail->setNumber(i + 1);
        // Each kind starts at another offset in the names, so entries with the same number differ
        // between kinds. For number 1 the fax entry is "Abel" and the mail entry "Bruno Castell".
        mail->setName(name(i + 3));
        mail->setMailAddress("user" + std::to_string(i) + "@example.com");
        auto server = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::create();
        server->setNumber(i + 1);
        server->setName(name(i + 5));
        server->setServer("files" + std::to_string(i) + ".example.com");
        auto contact = comKorvalenNdLoomfieldScannerMRVDeviceContactAddress::create();
        contact->setNumber(i + 1);
        contact->setName(name(i + 7));
        auto pc = comKorvalenNdLoomfieldScannerMRVMyFaxAddress::create();
        pc->setNumber(i + 1);
        pc->setName(name(i + 1));
        pc->setFaxNumber("0451" + digits);
        // The five records have different types; wrapping them in the common pointer type lets one
        // loop finish them all.
        for (const MRVAddressRecordPointer& record :
             {MRVAddressRecordPointer(fax), MRVAddressRecordPointer(mail),
              MRVAddressRecordPointer(server), MRVAddressRecordPointer(contact),
              MRVAddressRecordPointer(pc)}) {
            // Set after the other setters, so it replaces whatever count they left. Indexes 1, 4
            // and 7 are marked as changed, which are the numbers 2, 5 and 8.
            record->setChangeCount(i % 3 == 1 ? 1 : 0);
            document.adopt(record);
        }
    }
    // Numbers start at 1 again because each kind has its own pool. No change count is set here,
    // unlike for the entries.
    for (int g = 0; g < 2; ++g) {
        auto faxGroup = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::create();
        faxGroup->setNumber(g + 1);
        faxGroup->setName(g == 0 ? "Branch offices" : "Suppliers");
        auto mailGroup = comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::create();
        mailGroup->setNumber(g + 1);
        mailGroup->setName(g == 0 ? "Team" : "Partners");
        auto pcGroup = comKorvalenNdLoomfieldScannerMRVMyFaxGroup::create();
        pcGroup->setNumber(g + 1);
        pcGroup->setName(g == 0 ? "Customers" : "Family");
        document.adopt(faxGroup);
        document.adopt(mailGroup);
        document.adopt(pcGroup);
    }
}
