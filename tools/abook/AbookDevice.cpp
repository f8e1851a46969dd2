/*
 * Moves a whole address book between a device and listing text through the PAB client.
 * parseOptions turns the arguments into a device record and a transfer mode: bulk makes one client
 * call for everything, while entries goes through seven kinds by infoID. readByEntries and
 * writeByEntries both fix the order of those kinds and have to agree on it. readDeviceAddressBook
 * reports its own errors and passes an exit code out, so runDump only prints. runLoad parses the
 * listing before it makes a client, so a bad listing leaves the device alone.
 */
#include "tools/abook/AbookDevice.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "FWKCTVCommon/Classes/PABParser/MRVPABPackEntries.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"
#include "FWKCommunication/MRVDeviceInfor.h"
#include "tools/abook/AbookListing.h"

namespace {

using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;

struct DeviceOptions {
    _MRVDeviceInfor record{};
    bool bulk = true;
    std::int32_t securityCheck = 0;
    std::uint32_t password = 0;
    std::string listing;
};

// None for an unknown option, a missing or bad value, no device, or no listing when one is wanted.
// Bulk transfer is the default. Of repeated options the last counts, but a second listing is an
// error.
std::optional<DeviceOptions> parseOptions(const std::vector<std::string>& args, bool wantsListing) {
    DeviceOptions o;
    bool haveDevice = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // arg keeps naming the option after ++i has moved on to its value, so when a number fails
        // to parse, no later branch matches and the function answers none.
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        std::uint32_t n = 0;
        // Strictly less than the size of ip, which leaves room for the terminating zero copied
        // below. A longer address matches no branch and ends as a usage error.
        if (arg == "--net" && hasValue && args[i + 1].size() < sizeof o.record.ip) {
            o.record.type = kMRVDeviceTypeNetwork;
            const std::string& address = args[++i];
            std::memcpy(o.record.ip, address.c_str(), address.size() + 1);
            haveDevice = true;
        } else if (arg == "--usb" && hasValue && parseAbookNumber(args[++i], n)) {
            o.record.type = kMRVDeviceTypeUSB;
            o.record.usbLocationID = n;
            haveDevice = true;
        } else if (arg == "--bulk") {
            o.bulk = true;
        } else if (arg == "--entries") {
            o.bulk = false;
        } else if (arg == "--sec" && hasValue && parseAbookNumber(args[++i], n) && n <= 255) {
            o.securityCheck = static_cast<std::int32_t>(n);
        } else if (arg == "--password" && hasValue && parseAbookNumber(args[++i], n)) {
            o.password = n;
        } else if (wantsListing && o.listing.empty() && !arg.empty() && arg[0] != '-') {
            o.listing = arg;
        } else {
            return std::nullopt;
        }
    }
    if (!haveDevice || (wantsListing && o.listing.empty())) return std::nullopt;
    return o;
}

int usage() {
    std::fputs(
        "usage: abook dump --net ADDR|--usb LOCATION [--bulk|--entries] [--sec N --password P]\n"
        "       abook load LISTING --net ADDR|--usb LOCATION [--bulk|--entries] [--sec N "
        "--password P]\n",
        stderr);
    return 2;
}

// Every kind with one entry read, groups linked as the facade does.
std::uint32_t readByEntries(PAB& client, const DeviceOptions& o, PAB::Datas& datas) {
    const auto password = static_cast<std::uint16_t>(o.password);
    // Indexed by infoID: 0 email, 1 email groups, 2 servers, 3 fax, 4 fax groups, then 5 subject
    // and 6 body, which are one text each. A limit moved out of place would cap another kind.
    const std::uint32_t limits[] = {datas.emailLimit(),
                                    datas.emailGroupLimit(),
                                    datas.serverAddressLimit(),
                                    datas.faxLimit(),
                                    datas.faxGroupLimit(),
                                    1,
                                    1};
    for (std::int32_t infoID = 0; infoID <= 6; ++infoID) {
        PAB::Entries entries;
        std::uint32_t count = 0;
        const std::uint32_t status =
            client.pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
                o.securityCheck, password, infoID, limits[infoID], &count, &entries);
        // The first failing kind ends the read. What datas holds by then is partial, and
        // readDeviceAddressBook drops it.
        if (status != kMRVPABSuccess) return status;
        for (const auto& entry : entries) {
            // Subject and body come as text. For the rest the class of the record, not infoID,
            // decides which list it joins: a cast that does not match gives null and that list is
            // passed over.
            if (infoID == 5 && entry.text) datas.setEmailSubject(*entry.text);
            if (infoID == 6 && entry.text) datas.setEmailBody(*entry.text);
            const auto& r = entry.record;
            if (auto fax =
                    std::dynamic_pointer_cast<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>(r))
                datas.deviceFaxAddrs().push_back(fax);
            if (auto mail =
                    std::dynamic_pointer_cast<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>(
                        r))
                datas.deviceEmailAddrs().push_back(mail);
            if (auto server =
                    std::dynamic_pointer_cast<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>(
                        r))
                datas.deviceServerAddrs().push_back(server);
            if (auto fg =
                    std::dynamic_pointer_cast<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>(r))
                datas.deviceFaxGroups().push_back(fg);
            if (auto eg =
                    std::dynamic_pointer_cast<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>(r))
                datas.deviceEmailGroups().push_back(eg);
        }
    }
    // Linking comes after the loop, when address and group lists are both complete; a group linked
    // earlier could miss members not read yet.
    PAB::pab_AddFaxToGroup_inOutGroup(&datas.deviceFaxAddrs(), &datas.deviceFaxGroups());
    PAB::pab_AddEmailToGroup_inOutGroup(&datas.deviceEmailAddrs(), &datas.deviceEmailGroups());
    return kMRVPABSuccess;
}

// Writes the kinds in turn and stops at the first failure. Kinds written before it are not rolled
// back.
std::uint32_t writeByEntries(PAB& client, const DeviceOptions& o, const PAB::Datas& datas) {
    const auto password = static_cast<std::uint16_t>(o.password);
    // Same infoID order as the limits in readByEntries; an element moved here would be sent under
    // another kind's number.
    const PAB::Entries kinds[] = {mrv_pab::entriesOf(datas.deviceEmailAddrs()),
                                  mrv_pab::entriesOf(datas.deviceEmailGroups()),
                                  mrv_pab::entriesOf(datas.deviceServerAddrs()),
                                  mrv_pab::entriesOf(datas.deviceFaxAddrs()),
                                  mrv_pab::entriesOf(datas.deviceFaxGroups()),
                                  mrv_pab::textEntry(datas.emailSubject()),
                                  mrv_pab::textEntry(datas.emailBody())};
    const PAB::Records none;
    for (std::int32_t infoID = 0; infoID <= 6; ++infoID) {
        std::uint32_t done = 0;
        // Record kinds 0 to 4 go through the delete-and-set call with an empty delete list; the
        // texts 5 and 6 are only set.
        const std::uint32_t status =
            infoID <= 4
                ? client
                      .pab_DeleteAndSetPABDataEntry_inPassw_inInfoID_delRecords_setRecords_outDoneEntries(
                          o.securityCheck, password, infoID, &none, &kinds[infoID], &done)
                : client.pab_SetPABDataEntry_inPassw_inInfoID_inRecords_outSetEntries(
                      o.securityCheck, password, infoID, &kinds[infoID], &done);
        if (status != kMRVPABSuccess) return status;
    }
    return kMRVPABSuccess;
}

}  // namespace

// exitCode is written only when none is returned, so the caller sets its own value for success.
std::optional<comKorvalenNdLoomfieldScannerMRVRecordDatas> readDeviceAddressBook(
    const std::vector<std::string>& args, int* exitCode) {
    const auto o = parseOptions(args, false);
    if (!o) {
        *exitCode = usage();
        return std::nullopt;
    }
    PAB client(o->record);
    PAB::Datas datas;
    const std::uint32_t status = o->bulk ? client.pab_PabDownload_inPassw_outRecordDatas(
                                               o->securityCheck, o->password, &datas)
                                         : readByEntries(client, *o, datas);
    if (status != kMRVPABSuccess) {
        *exitCode = abookFailed("reading the address book", status);
        return std::nullopt;
    }
    return datas;
}

int runDump(const std::vector<std::string>& args) {
    int exitCode = 0;
    const auto datas = readDeviceAddressBook(args, &exitCode);
    if (!datas) return exitCode;
    std::cout << listingOf(*datas);
    return 0;
}

int runLoad(const std::vector<std::string>& args) {
    const auto o = parseOptions(args, true);
    if (!o) return usage();
    std::ifstream in(o->listing);
    if (!in) {
        std::fprintf(stderr, "abook: cannot read %s\n", o->listing.c_str());
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    const auto datas = datasOfListing(text.str(), &error);
    if (!datas) {
        std::fprintf(stderr, "abook: %s: %s\n", o->listing.c_str(), error.c_str());
        return 1;
    }
    PAB client(o->record);
    const std::uint32_t status =
        o->bulk ? client.pab_PabUpload_securityCheck_inPassw(&*datas, o->securityCheck, o->password)
                : writeByEntries(client, *o, *datas);
    if (status != kMRVPABSuccess) return abookFailed("writing the address book", status);
    return 0;
}

int abookFailed(const char* what, std::uint32_t status) {
    std::fprintf(stderr, "abook: %s failed with status 0x%08x\n", what, status);
    return 1;
}

// "0x1F" gives 31. A bare "0x" fails because no digits follow, "0X1F" because only the small x is
// known, and a sign or a value above 32 bits is refused too. out may change even when the answer
// is false: "12a" stores 12 and then fails on the text left over.
bool parseAbookNumber(const std::string& text, std::uint32_t& out) {
    const bool hex = text.rfind("0x", 0) == 0;
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(begin, end, out, hex ? 16 : 10);
    return begin != end && error == std::errc() && stop == end;
}
