// Upload data and the backup body: the data set as the blocks of the device's delete and set
// commands, and the body read back.
#include <algorithm>
#include <array>

#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Classes/PABParser/MRVPABBackupBlock.h"
#include "FWKCTVCommon/Classes/PABParser/MRVPABPackEntries.h"
#include "FWKCTVCommon/Classes/PABParser/MRVPABSections.h"
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVECBAdderess.h"
#include "Logger/Logger.h"

using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;
using Bytes = PAB::Bytes;
using ECB = comKorvalenNdLoomfieldScannerMRVECBAdderess;

namespace {

// Marks a section that carries records. The backup reader tests for the same two values, so both
// places must change together.
constexpr std::uint8_t kInfoTypeSet = 1;
// Marks a section that carries two-byte record numbers only.
constexpr std::uint8_t kInfoTypeDelete = 2;
constexpr std::uint32_t kBackupVersion = 1;
// Sixteen bytes of head plus a four-byte size for each of the eight blocks: 16 + 4 * 8 = 48.
constexpr std::uint32_t kIndexSize = 48;
// Must equal the number of builders listed below. A ninth would also need a larger index, or its
// size would be written at offset 48, over the start of the first block.
constexpr std::uint32_t kBlockCount = 8;

// The count is narrowed to 16 bits, so it must not exceed 65535.
void appendHeader2(Bytes& out, std::uint8_t infoID, std::uint8_t infoType, std::uint32_t count) {
    const Bytes header = ECB::pab_MakePabHeader2Data_infoType_numberOfRecord(
        infoID, infoType, static_cast<std::uint16_t>(count));
    out.insert(out.end(), header.begin(), header.end());
}

// Every number from 1 to the limit that no record carries, ascending.
template <class T>
void appendDeleteSection(Bytes& out, std::uint8_t infoID, std::uint32_t limit,
                         const std::vector<std::shared_ptr<T>>& records) {
    // Indexed by the record number itself, hence one slot more than the limit; slot 0 is never
    // read.
    std::vector<bool> used(static_cast<std::size_t>(limit) + 1, false);
    for (const auto& record : records) {
        // The lower bound is tested before the cast, so a negative number cannot turn into a large
        // unsigned one. Numbers outside 1 to the limit are ignored, which also keeps the index in
        // range.
        if (record && record->number() >= 1 &&
            static_cast<std::uint32_t>(record->number()) <= limit)
            used[static_cast<std::size_t>(record->number())] = true;
    }
    Bytes list;
    for (std::uint32_t n = 1; n <= limit; ++n) {
        if (used[n]) continue;
        // High byte first: number 300 is written as 01 2C. Two bytes mean the limit must fit in 16
        // bits.
        list.push_back(static_cast<std::uint8_t>(n >> 8));
        list.push_back(static_cast<std::uint8_t>(n & 0xFF));
    }
    // Two bytes per number, so half the size is the count. With a limit of 5 and records 2 and 4
    // in use, the list is 1, 3, 5: six bytes, count 3. When every number is used, a header with
    // count 0 is still written, keeping the section count of the block right.
    appendHeader2(out, infoID, kInfoTypeDelete, static_cast<std::uint32_t>(list.size() / 2));
    out.insert(out.end(), list.begin(), list.end());
}

// The header precedes the records but needs their count, which is known only after packing; hence
// the separate buffer.
void appendSetSection(Bytes& out, std::uint8_t infoID, const PAB::Entries& entries) {
    Bytes records;
    // Group members are written in ascending order here, while the upload path keeps them as they
    // were set.
    const std::uint32_t count =
        mrv_pab::packEntries(infoID, entries, mrv_pab::MemberOrder::Ascending, records);
    appendHeader2(out, infoID, kInfoTypeSet, count);
    out.insert(out.end(), records.begin(), records.end());
    // Packed records can contain server passwords, so the working copy is wiped once it has been
    // appended.
    mfp::secureWipe(records);
}

// Sorting also drops null records, so they do not reach the packing.
template <class T>
PAB::Entries sortedEntries(const std::vector<std::shared_ptr<T>>& records) {
    return mrv_pab::entriesOf(PAB::sortedArray_BaseOnID_FromRecordArray(&records));
}

// Overwrites four bytes in place, high byte first, so `out` must already reach offset + 4. The
// value 48 becomes 00 00 00 30.
void putBig32(Bytes& out, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

}  // namespace

// Appends one header 2 and the packed records to outPabData. It does not clear the buffer, which
// lets the bulk upload build all its sections in one.
std::uint32_t PAB::pab_Create_PabUploadDataWith_inRecords_outPabData(std::int32_t infoID,
                                                                     const Entries* records,
                                                                     Bytes* outPabData) const {
    if (records == nullptr || outPabData == nullptr) return kMRVPABBadArgument;
    // Checked before the cast to a byte below, where -1 would become 255.
    if (infoID < 0 || infoID > 6) {
        MRV_LOG_ERRORF("not support to create data for info type : %d", infoID);
        return kMRVPABBadArgument;
    }
    Bytes packed;
    std::uint32_t count =
        mrv_pab::packEntries(infoID, *records, mrv_pab::MemberOrder::AsSet, packed);
    // Subject and body are announced as one record whatever the packing returned, even when there
    // is no text.
    if (infoID >= 5) count = 1;
    appendHeader2(*outPabData, static_cast<std::uint8_t>(infoID), kInfoTypeSet, count);
    outPabData->insert(outPabData->end(), packed.begin(), packed.end());
    mfp::secureWipe(packed);
    return kMRVPABSuccess;
}

namespace {

// `count` is the number of header 2 sections in `sections` and must match what was appended,
// because the reader loops that many times. The sections are wiped here, so the caller cannot use
// them afterwards.
std::optional<Bytes> finishBlock(std::uint16_t count, Bytes& sections, bool scramble) {
    Bytes block;
    const std::uint32_t status = mrv_pab::makeBackupBlock(count, sections, scramble, block);
    // Wiped before the status is looked at, so the failure path leaves no plain copy behind
    // either.
    mfp::secureWipe(sections);
    if (status != kMRVPABSuccess) return std::nullopt;
    return block;
}

}  // namespace

// Two sections: free address numbers under ID 0, then free group numbers under ID 1, each with its
// own limit.
std::optional<Bytes> PAB::pab_Gen_BackUpdata_WithPABCommandFormat_ForEmail_Delete(
    const Datas& datas) const {
    Bytes sections;
    appendDeleteSection(sections, 0, datas.emailLimit(), datas.deviceEmailAddrs());
    appendDeleteSection(sections, 1, datas.emailGroupLimit(), datas.deviceEmailGroups());
    return finishBlock(2, sections, deviceInfo_.isUseH1Encd != 0);
}

std::optional<Bytes> PAB::pab_Gen_BackUpdata_WithPABCommandFormat_ForEmail_Set(
    const Datas& datas) const {
    Bytes sections;
    appendSetSection(sections, 0, sortedEntries(datas.deviceEmailAddrs()));
    appendSetSection(sections, 1, sortedEntries(datas.deviceEmailGroups()));
    return finishBlock(2, sections, deviceInfo_.isUseH1Encd != 0);
}

// Same layout as the e-mail block, with fax addresses under ID 3 and fax groups under ID 4.
std::optional<Bytes> PAB::pab_Gen_BackUpdata_WithPABCommandFormat_ForFax_Delete(
    const Datas& datas) const {
    Bytes sections;
    appendDeleteSection(sections, 3, datas.faxLimit(), datas.deviceFaxAddrs());
    appendDeleteSection(sections, 4, datas.faxGroupLimit(), datas.deviceFaxGroups());
    return finishBlock(2, sections, deviceInfo_.isUseH1Encd != 0);
}

std::optional<Bytes> PAB::pab_Gen_BackUpdata_WithPABCommandFormat_ForFax_Set(
    const Datas& datas) const {
    Bytes sections;
    appendSetSection(sections, 3, sortedEntries(datas.deviceFaxAddrs()));
    appendSetSection(sections, 4, sortedEntries(datas.deviceFaxGroups()));
    return finishBlock(2, sections, deviceInfo_.isUseH1Encd != 0);
}

// Servers have no groups, so the block holds a single section.
std::optional<Bytes> PAB::pab_Gen_BackUpdata_WithPABCommandFormat_ForServer_Delete(
    const Datas& datas) const {
    Bytes sections;
    appendDeleteSection(sections, 2, datas.serverAddressLimit(), datas.deviceServerAddrs());
    return finishBlock(1, sections, deviceInfo_.isUseH1Encd != 0);
}

std::optional<Bytes> PAB::pab_Gen_BackUpdata_WithPABCommandFormat_ForServer_Set(
    const Datas& datas) const {
    Bytes sections;
    appendSetSection(sections, 2, sortedEntries(datas.deviceServerAddrs()));
    return finishBlock(1, sections, deviceInfo_.isUseH1Encd != 0);
}

// A text has no number, so there is no delete block to match this one.
std::optional<Bytes> PAB::pab_Gen_BackUpdata_WithPABCommandFormat_ForEmailSubject_Set(
    const Datas& datas) const {
    Bytes sections;
    appendSetSection(sections, 5, mrv_pab::textEntry(datas.emailSubject()));
    return finishBlock(1, sections, deviceInfo_.isUseH1Encd != 0);
}

std::optional<Bytes> PAB::pab_Gen_BackUpdata_WithPABCommandFormat_ForEmailBody_Set(
    const Datas& datas) const {
    Bytes sections;
    appendSetSection(sections, 6, mrv_pab::textEntry(datas.emailBody()));
    return finishBlock(1, sections, deviceInfo_.isUseH1Encd != 0);
}

std::optional<Bytes> PAB::pab_Gen_BackUpdata_WithPABCommandFormat(const Datas* datas) const {
    if (datas == nullptr) return std::nullopt;
    using Builder = std::optional<Bytes> (PAB::*)(const Datas&) const;
    // The position here is the position in the size index. For each kind with numbers the delete
    // block comes directly before the set block.
    static constexpr std::array<Builder, kBlockCount> builders{
        &PAB::pab_Gen_BackUpdata_WithPABCommandFormat_ForEmail_Delete,
        &PAB::pab_Gen_BackUpdata_WithPABCommandFormat_ForEmail_Set,
        &PAB::pab_Gen_BackUpdata_WithPABCommandFormat_ForFax_Delete,
        &PAB::pab_Gen_BackUpdata_WithPABCommandFormat_ForFax_Set,
        &PAB::pab_Gen_BackUpdata_WithPABCommandFormat_ForServer_Delete,
        &PAB::pab_Gen_BackUpdata_WithPABCommandFormat_ForServer_Set,
        &PAB::pab_Gen_BackUpdata_WithPABCommandFormat_ForEmailSubject_Set,
        &PAB::pab_Gen_BackUpdata_WithPABCommandFormat_ForEmailBody_Set};
    // The index is reserved first and its sizes are filled in as the blocks become known. Bytes 12
    // to 15 are not written and stay zero.
    Bytes body(kIndexSize, 0);
    putBig32(body, 0, kBackupVersion);
    putBig32(body, 4, kIndexSize);
    putBig32(body, 8, kBlockCount);
    for (std::size_t i = 0; i < builders.size(); ++i) {
        std::optional<Bytes> block = (this->*builders[i])(*datas);
        // One failed block drops the whole body; the part already joined holds records, so it is
        // wiped.
        if (!block) {
            mfp::secureWipe(body);
            return std::nullopt;
        }
        // Sizes lie at 16, 20 and so on up to 44, the last one ending exactly where the blocks
        // begin.
        putBig32(body, 16 + 4 * i, static_cast<std::uint32_t>(block->size()));
        body.insert(body.end(), block->begin(), block->end());
        mfp::secureWipe(*block);
    }
    // Pads with zeros to a multiple of 8: 50 bytes become 56, and 56 stay 56. The sizes in the
    // index do not count this tail.
    body.resize((body.size() + 7) / 8 * 8, 0);
    return body;
}
