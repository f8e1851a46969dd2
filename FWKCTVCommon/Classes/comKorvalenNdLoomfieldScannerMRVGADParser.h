// The PC-fax address file's byte primitives (little-endian numbers, UTF-16LE texts ended by a
// tag unit) and, per record kind, one encoder and one decoder. Writers append to a byte vector;
// readers take bytes from the front of a buffer, and a read that does not find what it needs
// takes nothing. The backup-file reader uses the same primitives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "FWKCTVCommon/Classes/MRVGADBuffer.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

enum MRVGADTag : std::uint16_t {
    GAD_IND = 1,
    GAD_GRP = 2,
    GAD_SEP = 3,
    GAD_END = 4,
    GAD_FAX_IND = 5,
    GAD_FAX_GRP = 6,
    GAD_EMAIL_IND = 7,
    GAD_EMAIL_GRP = 8,
    GAD_SVR_ADRS = 9,
    GAD_EMAIL_SUBJECT = 10,
    GAD_EMAIL_BODY = 11,
};

// The address records a group decoder may link: the data set's list of the member kind as it
// grows during the read, and the first record with each number in list order, indexed only
// when a group asks (a file of entries alone never builds it).
template <class T>
class MRVGADMemberIndex {
public:
    explicit MRVGADMemberIndex(const std::vector<std::shared_ptr<T>>& list) : list_(list) {}
    std::size_t count() const { return list_.size(); }
    std::shared_ptr<T> find(std::int32_t number) const {
        for (; indexed_ < list_.size(); ++indexed_) {
            if (list_[indexed_]) first_.emplace(list_[indexed_]->number(), list_[indexed_]);
        }
        const auto it = first_.find(number);
        return it == first_.end() ? nullptr : it->second;
    }

private:
    const std::vector<std::shared_ptr<T>>& list_;
    mutable std::size_t indexed_ = 0;
    mutable std::unordered_map<std::int32_t, std::shared_ptr<T>> first_;
};

class comKorvalenNdLoomfieldScannerMRVGADParser {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;
    using MyFax = comKorvalenNdLoomfieldScannerMRVMyFaxAddress;
    using MyFaxGroup = comKorvalenNdLoomfieldScannerMRVMyFaxGroup;
    using Fax = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress;
    using FaxGroup = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup;
    using Email = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress;
    using EmailGroup = comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup;
    using Server = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress;

    // Writing.
    static void GADWrite_Tag_outData(int tag, Bytes& out);
    static void GADWrite_BYTEToData_outData(std::uint8_t value, Bytes& out);
    static void GADWrite_WORDToData_outData(std::uint16_t value, Bytes& out);
    static void GADWrite_DWORDToData_outData(std::uint32_t value, Bytes& out);
    static void GADWrite_INT64ToData_outData(std::uint64_t value, Bytes& out);
    static void GADWrite_ArrayToData_withLen_outData(const std::uint8_t* bytes,
                                                     std::uint32_t length, Bytes& out);

    // Reading: -1 for an empty buffer; a single last byte stays and reads as 65535.
    static int GADRead_Tag(MRVGADBuffer& in);
    // False, nothing taken and *value kept, when fewer bytes remain.
    static bool GADRead_BYTEFromData_outData(MRVGADBuffer& in, std::uint8_t* value);
    static bool GADRead_WORDFromData_outData(MRVGADBuffer& in, std::uint16_t* value);
    static bool GADRead_DWORDFromData_outData(MRVGADBuffer& in, std::uint32_t* value);
    static bool GADRead_INT64FromData_outData(MRVGADBuffer& in, std::uint64_t* value);
    // Copies and takes n bytes when n is not 0 and that many remain.
    static bool GADRead_ArrayFromData_withLen_outData(MRVGADBuffer& in, std::uint32_t length,
                                                      std::uint8_t* destination);

    // UTF-16LE bytes of a text; none for an empty or missing text.
    static std::optional<Bytes> convStringToLittleEndianData(
        const std::optional<std::string>& text);
    // The text of UTF-16LE bytes; none for no bytes.
    static std::optional<std::string> convLittleEndianDataToString(
        std::span<const std::uint8_t> bytes);
    // The 2-byte form of a tag.
    static Bytes tagToLittleData(int tag);
    // The bytes before the first whole 16-bit unit equal to the tag, taken with that unit;
    // none (nothing taken) when there is no such unit. The view lives as long as the buffer's
    // bytes.
    static std::optional<std::span<const std::uint8_t>> readToTagAndSeekData_toTag(MRVGADBuffer& in,
                                                                                   int tag);
    // None for an empty buffer; else the first n bytes (fewer when fewer remain), taken.
    static std::optional<std::span<const std::uint8_t>> readData_withLength(MRVGADBuffer& in,
                                                                            std::uint64_t n);
    // The bytes before the first occurrence of `pattern` (searched byte by byte), taken with
    // it; none when either is empty or the pattern does not occur.
    static std::optional<std::span<const std::uint8_t>> readToTagDataAndSeekData_toTagData(
        MRVGADBuffer& in, std::span<const std::uint8_t> pattern);

    // Encoders append the whole record, tag to end marker, and answer YES; NO (nothing
    // appended) without a record or for one that the decoder would refuse.
    static bool parseMyFaxRecord_outData(const MyFax* record, Bytes* out);
    static bool parseMyFaxGroupRecord_outData(const MyFaxGroup* record, Bytes* out);
    static bool parseFaxRecord_outData(const Fax* record, Bytes* out);
    static bool parseFaxGroupRecord_outData(const FaxGroup* record, Bytes* out);
    static bool parseEmailRecord_outData(const Email* record, Bytes* out);
    static bool parseEmailGroupRecord_outData(const EmailGroup* record, Bytes* out);
    static bool parseServerRecord_outData(const Server* record, Bytes* out);
    static bool parseEmailSubject_outData(const std::optional<std::string>& text, Bytes* out);
    static bool parseEmailBody_outData(const std::optional<std::string>& text, Bytes* out);

    // Decoders start after the tag and take the fields and the end marker; none when the buffer
    // is empty or the record is refused.
    static std::shared_ptr<MyFax> getMyFaxRecordFromData(MRVGADBuffer& in);
    static std::shared_ptr<MyFaxGroup> getMyFaxGroupRecordFromData_withMemberRecords(
        MRVGADBuffer& in, const MRVGADMemberIndex<MyFax>& members);
    static std::shared_ptr<Fax> getFaxRecordFromData(MRVGADBuffer& in);
    static std::shared_ptr<FaxGroup> getFaxGroupRecordFromData_withMemberRecords(
        MRVGADBuffer& in, const MRVGADMemberIndex<Fax>& members);
    static std::shared_ptr<Email> getEmailRecordFromData(MRVGADBuffer& in);
    static std::shared_ptr<EmailGroup> getEmailGroupRecordFromData_withMemberRecords(
        MRVGADBuffer& in, const MRVGADMemberIndex<Email>& members);
    static std::shared_ptr<Server> getServerRecordFromData(MRVGADBuffer& in);
    // The subject or body text; none for an empty or malformed record, whose bytes up to and
    // including the unit after the separator are taken all the same.
    static std::optional<std::string> getEmailSubjectFromData(MRVGADBuffer& in);
    static std::optional<std::string> getEmailBodyFromData(MRVGADBuffer& in);
};
