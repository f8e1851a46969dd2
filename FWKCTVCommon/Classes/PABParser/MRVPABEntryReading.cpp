/*
 * Turns the record bytes of one reply into entries, with the info id choosing the layout and the
 * way to step through it. Fixed-size kinds advance by a constant, group kinds by a length computed
 * from each group's own member count, and the texts and the lock information are read once. Each
 * entry fills one of its three slots: a record, a text or a number. The output list and the
 * counter are added to, not reset, so entries unpacked before a failure remain there.
 */
#include "FWKCTVCommon/Classes/PABParser/MRVPABEntryReading.h"

#include "FWKCTVCommon/Classes/PABParser/MRVPABRecordMapping.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseDeleleteID.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseEmailSettings.h"
#include "Logger/Logger.h"

namespace mrv_pab {

namespace {

using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;

// Fixed-size kinds: the first record from whatever bytes there are; padding shorter than a
// record after the last one is ignored.
template <class Image, class Unpack>
void unpackFixedEntries(std::span<const std::uint8_t> data, PAB::Entries& out, std::uint32_t& count,
                        Unpack unpack) {
    // The push comes before any size check, so even an empty span adds one entry. With 90-byte
    // records, 184 bytes give a record, then another from the remaining 94, and the last 4 are
    // dropped.
    while (true) {
        out.push_back({unpack(Image(data)), std::nullopt, std::nullopt});
        ++count;
        // This test has to come before subspan, whose offset may not exceed the size of the span.
        if (Image::kSize >= data.size()) return;
        data = data.subspan(Image::kSize);
        if (data.size() < Image::kSize) return;
    }
}

// Group kinds: a group whose count exceeds its layout or whose members run past the bytes
// ends the read with a failure, never with half a group.
template <class Image, class Unpack>
std::uint32_t unpackGroupEntries(std::span<const std::uint8_t> data, PAB::Entries& out,
                                 std::uint32_t& count, Unpack unpack) {
    // Fewer bytes than the fixed part end the loop quietly, so a short tail, or a reply that is
    // short from the start, still counts as success.
    while (data.size() >= Image::kFixedSize) {
        const Image image(data);
        const std::size_t length =
            Image::kFixedSize + 2 * static_cast<std::size_t>(image.getGroupEntry());
        // Both tests are needed. An e-mail group of 3 needs 38 + 6 = 44 bytes and fails on length
        // with 42, whereas a group of 11 with all its 60 bytes fails only on the capacity of 10.
        if (!image.hasValidGroupEntry() || length > data.size()) {
            MRV_LOG_ERROR("number of record is not match");
            return kMRVPABGeneralError;
        }
        out.push_back({unpack(image), std::nullopt, std::nullopt});
        ++count;
        if (length >= data.size()) break;
        data = data.subspan(length);
    }
    return kMRVPABSuccess;
}

void unpackLock(std::span<const std::uint8_t> data, PAB::Entries& out, std::uint32_t& count) {
    const comKorvalenNdLoomfieldScannerMRVPABParsePasswLock lock(data);
    // One lock record becomes three number entries. They carry no label, so the order admin, fax,
    // scan is what tells them apart.
    for (std::int32_t value : {lock.isAdminLock(), lock.isFaxLock(), lock.isScanLock()}) {
        out.push_back({nullptr, std::nullopt, value});
    }
    count += 3;
}

}  // namespace

std::uint32_t unpackEntries(std::int32_t infoID, std::span<const std::uint8_t> data,
                            PAB::Entries& out, std::uint32_t& count) {
    using Settings = comKorvalenNdLoomfieldScannerMRVPABParseEmailSettings;
    switch (infoID) {
        case 0:
            unpackFixedEntries<comKorvalenNdLoomfieldScannerMRVPABParseEmail>(data, out, count,
                                                                              mrv_pab::unpackEmail);
            return kMRVPABSuccess;
        case 1:
            return unpackGroupEntries<comKorvalenNdLoomfieldScannerMRVPABParseEmailGroup>(
                data, out, count, mrv_pab::unpackEmailGroup);
        case 2:
            unpackFixedEntries<comKorvalenNdLoomfieldScannerMRVPABParseServer>(
                data, out, count, mrv_pab::unpackServer);
            return kMRVPABSuccess;
        case 3:
            unpackFixedEntries<comKorvalenNdLoomfieldScannerMRVPABParseFax>(data, out, count,
                                                                            mrv_pab::unpackFax);
            return kMRVPABSuccess;
        case 4:
            return unpackGroupEntries<comKorvalenNdLoomfieldScannerMRVPABParseFaxGroup>(
                data, out, count, mrv_pab::unpackFaxGroup);
        case 5:
        case 6: {
            const auto text = infoID == 5 ? Settings::initWithDataSubject(data).getEmailSubject()
                                          : Settings::initWithDataBody(data).getEmailBody();
            // A text that cannot be read still returns success with nothing appended, so only the
            // count tells the caller.
            if (text) {
                out.push_back({nullptr, text, std::nullopt});
                ++count;
            }
            return kMRVPABSuccess;
        }
        case 7:
            unpackLock(data, out, count);
            return kMRVPABSuccess;
        default:
            return kMRVPABBadArgument;
    }
}

}  // namespace mrv_pab
