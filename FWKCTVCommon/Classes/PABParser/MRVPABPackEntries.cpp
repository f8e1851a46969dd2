/*
 * Turns a list of address-book entries into one run of record bytes, appended to a buffer the
 * caller owns. packEntries picks the record type and packing function from the info id, and
 * packRecords filters the list by that type and appends the images in list order. Ids 5 and 6 go
 * through packSetting instead, which packs a text. The buffer is not cleared here, so several
 * calls can build up one payload, and the count returned covers that call alone.
 */
#include "FWKCTVCommon/Classes/PABParser/MRVPABPackEntries.h"

#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseEmailSettings.h"

namespace mrv_pab {

namespace {

void append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

template <class Record, class Pack>
std::uint32_t packRecords(const comKorvalenNdLoomfieldScannerMRVAddressBookPAB::Entries& entries,
                          std::vector<std::uint8_t>& out, Pack pack) {
    std::uint32_t count = 0;
    for (const auto& entry : entries) {
        // dynamic_cast of a null pointer gives null, so an entry without a record drops out by the
        // same test as one of another kind.
        const auto* record = dynamic_cast<const Record*>(entry.record.get());
        if (record == nullptr) continue;
        // append copies at once, while the temporary image still exists; a span of it kept past
        // this statement would dangle.
        append(out, pack(*record).bytes());
        ++count;
    }
    return count;
}

std::uint32_t packSetting(std::int32_t infoID,
                          const comKorvalenNdLoomfieldScannerMRVAddressBookPAB::Entries& entries,
                          std::vector<std::uint8_t>& out) {
    if (entries.empty()) return 0;
    const std::string text = entries.front().text.value_or(std::string());
    comKorvalenNdLoomfieldScannerMRVPABParseEmailSettings settings;
    // packEntries calls this for 5 and 6 only, so the else branch stands for 6, the body.
    if (infoID == 5) {
        settings.setEmailSubject(text);
        append(out, settings.subjectBytes());
    } else {
        settings.setEmailBody(text);
        append(out, settings.bodyBytes());
    }
    return 1;
}

}  // namespace

std::uint32_t packEntries(std::int32_t infoID,
                          const comKorvalenNdLoomfieldScannerMRVAddressBookPAB::Entries& entries,
                          MemberOrder order, std::vector<std::uint8_t>& out) {
    switch (infoID) {
        case 0:
            return packRecords<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>(entries, out,
                                                                                   packEmail);
        case 1:
            // The lambda binds the member order, because packRecords calls its packer with the
            // record alone.
            return packRecords<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>(
                entries, out, [order](const auto& group) { return packEmailGroup(group, order); });
        case 2:
            return packRecords<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>(entries, out,
                                                                                    packServer);
        case 3:
            return packRecords<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>(entries, out,
                                                                                 packFax);
        case 4:
            return packRecords<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>(
                entries, out, [order](const auto& group) { return packFaxGroup(group, order); });
        case 5:
        case 6:
            return packSetting(infoID, entries, out);
        default:
            return 0;
    }
}

}  // namespace mrv_pab
