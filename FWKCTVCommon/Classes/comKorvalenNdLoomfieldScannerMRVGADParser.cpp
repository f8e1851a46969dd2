/*
 * Converts address-book records and e-mail texts to and from a stream of 16-bit tags,
 * little-endian numbers and UTF-16LE texts. An encoder tests the whole record before it appends
 * anything, then writes the tag, the fields with their GAD_SEP units and a GAD_END unit. A decoder
 * starts behind the tag, because the tag is what tells a caller which decoder to use, and reads
 * the fields in the order the encoder wrote them, so both sides must change together. Group
 * decoders look member numbers up among address records already read, so addresses have to come
 * before the groups that name them. Decoded texts pass through one string per thread, which each
 * field overwrites.
 */
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVGADParser.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Classes/MRVUTF16LE.h"
#include "FWKCTVCommon/Classes/PABParser/MRVPABRecordMapping.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"

using Parser = comKorvalenNdLoomfieldScannerMRVGADParser;
using Utilities = comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine;

namespace {

// Works by shifts, so the bytes do not depend on the host's byte order: the 16-bit value 0x1234 is
// appended as 34 12. Widening to 64 bits first keeps the largest shift, 56 for an 8-byte value,
// within the type.
template <class T>
void appendLittleEndian(T value, std::vector<std::uint8_t>& out) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

// Tests the size before touching anything, which is what lets a failed read leave both the buffer
// and *value as they were. Bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234.
template <class T>
bool readLittleEndian(MRVGADBuffer& in, T* value) {
    if (value == nullptr || in.size() < sizeof(T)) return false;
    std::uint64_t v = 0;
    // Each byte is widened before its shift; as a plain int it could not be shifted by the 32 to
    // 56 bits an 8-byte number needs.
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= std::uint64_t{in.data()[i]} << (8 * i);
    *value = static_cast<T>(v);
    in.consume(sizeof(T));
    return true;
}

// --- fields of the encoders ---

std::uint16_t low16(std::int32_t number) { return static_cast<std::uint16_t>(number); }

// The value may itself equal GAD_SEP: readWordField takes it by width and does not search for the
// separator.
void writeWordField(std::uint16_t value, std::vector<std::uint8_t>& out) {
    appendLittleEndian(value, out);
    appendLittleEndian(std::uint16_t{GAD_SEP}, out);
}

// A missing text and an empty one both come out as a lone separator, so a decoder cannot tell them
// apart. Separator units must stay out of the text itself, since the reader ends the field at the
// first one.
void writeTextField(const std::optional<std::string>& text, std::vector<std::uint8_t>& out) {
    if (text) mrvAppendUTF16LEWithoutSeparators(*text, out);
    appendLittleEndian(std::uint16_t{GAD_SEP}, out);
}

// Whole seconds since 1970, the fraction dropped; 0 without a time.
std::uint64_t secondsOf(const std::optional<platform::text::Date>& time) {
    if (!time) return 0;
    return static_cast<std::uint64_t>(time->milliseconds / 1000);
}

// A missing time is written as 0 and therefore reads back as the start of 1970, not as no time.
void writeTimeField(const std::optional<platform::text::Date>& time,
                    std::vector<std::uint8_t>& out) {
    appendLittleEndian(secondsOf(time), out);
    appendLittleEndian(std::uint16_t{GAD_SEP}, out);
}

void writeEnd(std::vector<std::uint8_t>& out) { appendLittleEndian(std::uint16_t{GAD_END}, out); }

// A text made up of separators alone counts as empty here, because writeTextField would leave
// nothing of it for the decoder to read.
bool keepsText(const std::optional<std::string>& text) {
    return text && mrvHasUnitBesidesSeparators(*text);
}

// What every decoder refuses: number 0 once cut to 16 bits, an empty name.
bool readableHead(const comKorvalenNdLoomfieldScannerMRVAddressRecord& record) {
    // The test is on the number as it will be stored: 65536 is not 0, but its low 16 bits are, so
    // it is refused.
    return low16(record.number()) != 0 && keepsText(record.name());
}

// Writes the count, a separator, the numbers back to back and one closing separator. Members 5 and
// 2 in ascending order become the units 2, 3, 2, 5, 3: count, separator, two numbers, separator.
void writeMembers(std::vector<std::int32_t> numbers, bool ascending,
                  std::vector<std::uint8_t>& out) {
    // The vector was passed by value, so sorting does not disturb the caller's order.
    if (ascending) std::sort(numbers.begin(), numbers.end());
    writeWordField(static_cast<std::uint16_t>(numbers.size()), out);
    for (const std::int32_t n : numbers) appendLittleEndian(low16(n), out);
    appendLittleEndian(std::uint16_t{GAD_SEP}, out);
}

// Returns the numbers in the iteration order of members(); a caller that needs a fixed order asks
// writeMembers to sort. Members must not be null, a rule readMembers keeps by inserting only
// records it found.
std::vector<std::int32_t> memberNumbers(const comKorvalenNdLoomfieldScannerMRVGroupRecord& group) {
    std::vector<std::int32_t> numbers;
    numbers.reserve(group.members().size());
    for (const auto& member : group.members()) numbers.push_back(member->number());
    return numbers;
}

// Shared by the fax and e-mail groups of the device, which differ only in tag and member type.
// Unlike PC-fax groups they carry no time, and their members are sorted, so the bytes do not
// depend on the order of the container.
template <class Group>
bool encodeDeviceGroup(int tag, const Group* record, std::vector<std::uint8_t>* out) {
    if (record == nullptr || out == nullptr || !readableHead(*record)) return false;
    appendLittleEndian(static_cast<std::uint16_t>(tag), *out);
    writeWordField(low16(record->number()), *out);
    writeTextField(record->name(), *out);
    writeMembers(memberNumbers(*record), true, *out);
    writeEnd(*out);
    return true;
}

// Only a missing text is refused. An empty one is written as tag, separator and end marker, which
// decodeSetting reads as no text.
bool encodeSetting(int tag, const std::optional<std::string>& text,
                   std::vector<std::uint8_t>* out) {
    if (!text || out == nullptr) return false;
    appendLittleEndian(static_cast<std::uint16_t>(tag), *out);
    writeTextField(text, *out);
    writeEnd(*out);
    return true;
}

// --- fields of the decoders ---

bool readTag(MRVGADBuffer& in, std::uint16_t expected) {
    // An empty buffer gives -1, which no 16-bit tag equals, so a record cut short fails here. A
    // unit that does not match has been taken all the same.
    return Parser::GADRead_Tag(in) == expected;
}

// When the separator is wrong, the number and the unit after it are already gone from the buffer.
// The decoders do not rewind; they give up the record.
std::optional<std::uint16_t> readWordField(MRVGADBuffer& in) {
    std::uint16_t value = 0;
    if (!Parser::GADRead_WORDFromData_outData(in, &value) || !readTag(in, GAD_SEP))
        return std::nullopt;
    return value;
}

// The text fields of one record, decoded one after the other into one text whose storage is
// kept for the next record of the thread; a setter copies each out. Wiped when the record is
// done, since a server record passes its password through it.
class TextField {
public:
    explicit TextField(MRVGADBuffer& in) : in_(in) {}
    // Runs on every way out of a decoder, so a refused record leaves no text behind in the shared
    // storage either.
    ~TextField() { wipe(); }
    // Two objects on one thread would share the same string, and the first to be destroyed would
    // wipe the other's text. For the same reason a decoder keeps a single TextField alive at a
    // time.
    TextField(const TextField&) = delete;
    TextField& operator=(const TextField&) = delete;

    // False when no separator ends the text.
    bool next() {
        const auto bytes = Parser::readToTagAndSeekData_toTag(in_, GAD_SEP);
        if (!bytes) return false;
        // Overwrites the previous field, so the caller must hand text() to a setter before it
        // calls next() again.
        mrvAssignStringFromUTF16LE(*bytes, *text_);
        return true;
    }
    // An empty field is still taken from the buffer; only the answer differs from next().
    bool nextNonEmpty() { return next() && !text_->empty(); }
    // Passes over a field without decoding it, so text() still shows the one before.
    bool skip() { return Parser::readToTagAndSeekData_toTag(in_, GAD_SEP).has_value(); }
    const std::optional<std::string>& text() const { return text_; }
    void wipe() {
        // Covers the capacity, not the size. After a 12-character password a 3-character path
        // leaves the password's tail beyond the new end, and wiping 3 characters would miss it.
        mfp::secureWipe(text_->data(), text_->capacity());
        text_->clear();
    }

private:
    // The optional holds a string from the start and must never be reset, because next() and
    // wipe() dereference it unchecked. It is an optional so that it can go to the setters as it
    // is, without a temporary copy.
    static std::optional<std::string>& storage() {
        thread_local std::optional<std::string> text{std::string()};
        return text;
    }
    MRVGADBuffer& in_;
    // Bound to the storage of the constructing thread, so the object must be used on that thread
    // only.
    std::optional<std::string>& text_ = storage();
};

std::optional<platform::text::Date> readTimeField(MRVGADBuffer& in) {
    std::uint64_t seconds = 0;
    if (!Parser::GADRead_INT64FromData_outData(in, &seconds) || !readTag(in, GAD_SEP))
        return std::nullopt;
    // Times past what milliseconds hold saturate rather than overflow.
    constexpr std::uint64_t kMaxSeconds =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 1000);
    // The limit is 9223372036854775 seconds; multiplied by 1000 it gives 9223372036854775000,
    // which still fits in 64 signed bits. Clamping comes before the cast, so a huge unsigned value
    // cannot turn negative.
    const std::int64_t s = static_cast<std::int64_t>(std::min(seconds, kMaxSeconds));
    return platform::text::Date{s * 1000};
}

// A new record of the kind with the number and name every kind starts with; none when either
// refuses the record.
template <class Record>
std::shared_ptr<Record> readHead(MRVGADBuffer& in, TextField& field,
                                 std::shared_ptr<Record> (*make)() = &Record::create) {
    const auto number = readWordField(in);
    // The same conditions as readableHead sets for the encoders. The record is made only after
    // both fields pass.
    if (!number || *number == 0 || !field.nextNonEmpty()) return nullptr;
    auto record = make();
    record->setNumber(*number);
    record->setName(field.text());
    return record;
}

// A new PC-fax recipient as create() makes it, without reading the clock for its creation time:
// the decoder sets every text and replaces the time with the file's.
std::shared_ptr<Parser::MyFax> unstampedMyFax() {
    auto record = std::make_shared<Parser::MyFax>(MRVRecordStart::Blank);
    record->setIndexKey(std::string());
    return record;
}

// The member list after the count: up to `count` numbers, a 0 ending it early, then the
// separator. False refuses the group.
template <class T, class Group>
bool readMembers(MRVGADBuffer& in, const MRVGADMemberIndex<T>& members, Group& group,
                 bool keepNumbers) {
    // The count is an upper limit, not a promise, since a 0 may end the list sooner.
    const auto count = readWordField(in);
    if (!count) return false;
    // A group cannot claim more members than there are records of the kind so far: a count of 3
    // with 2 records read refuses the group before any number is taken.
    if (*count > 0 && *count > members.count()) return false;
    for (std::uint16_t k = 0; k < *count; ++k) {
        std::uint16_t number = 0;
        if (!Parser::GADRead_WORDFromData_outData(in, &number)) return false;
        // With a count of 3 and the units 5, 0, 3, member 5 is linked, the 0 stops the loop and
        // the 3 is taken below as the separator.
        if (number == 0) break;
        // A number without a record is passed over and the group is still accepted. With
        // keepNumbers the numbers found are also listed in file order, repeats included.
        if (auto member = members.find(number)) {
            group.members().insert(member);
            if (keepNumbers) group.memIDList().push_back(number);
        }
    }
    return readTag(in, GAD_SEP);
}

template <class Group, class T>
std::shared_ptr<Group> decodeDeviceGroup(MRVGADBuffer& in, const MRVGADMemberIndex<T>& members) {
    if (in.empty()) return nullptr;
    TextField field(in);
    auto group = readHead<Group>(in, field);
    // The tests run in field order, and the first one also keeps the null group from being
    // dereferenced by the second.
    if (!group || !readMembers(in, members, *group, false) || !readTag(in, GAD_END)) return nullptr;
    return group;
}

// The setter passed in decides where the one text after the name goes. That text may be empty,
// because the encoders of these records do not insist on it.
template <class Record>
std::shared_ptr<Record> decodeDeviceAddress(
    MRVGADBuffer& in, void (Record::*setValue)(const std::optional<std::string>&)) {
    if (in.empty()) return nullptr;
    TextField field(in);
    auto record = readHead<Record>(in, field);
    if (!record || !field.next() || !readTag(in, GAD_END)) return nullptr;
    ((*record).*setValue)(field.text());
    return record;
}

std::optional<std::string> decodeSetting(MRVGADBuffer& in) {
    auto text = Parser::readToTagAndSeekData_toTag(in, GAD_SEP);
    if (!text) {
        // Without a separator there is no telling where the record ends, so the rest of the buffer
        // is dropped and the next tag read answers -1.
        in.consume(in.size());
        return std::nullopt;
    }
    // The unit after the separator is taken before the result is judged. The text is a view of
    // bytes already consumed and is converted only once the record is accepted.
    const bool ended = Parser::GADRead_Tag(in) == GAD_END;
    if (!ended || text->empty()) return std::nullopt;
    return mrvStringFromUTF16LE(*text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Primitives

void Parser::GADWrite_Tag_outData(int tag, Bytes& out) {
    appendLittleEndian(static_cast<std::uint16_t>(tag), out);
}
void Parser::GADWrite_BYTEToData_outData(std::uint8_t value, Bytes& out) { out.push_back(value); }
void Parser::GADWrite_WORDToData_outData(std::uint16_t value, Bytes& out) {
    appendLittleEndian(value, out);
}
void Parser::GADWrite_DWORDToData_outData(std::uint32_t value, Bytes& out) {
    appendLittleEndian(value, out);
}
void Parser::GADWrite_INT64ToData_outData(std::uint64_t value, Bytes& out) {
    appendLittleEndian(value, out);
}
// The length itself is not stored, so the reading side has to know it from elsewhere.
void Parser::GADWrite_ArrayToData_withLen_outData(const std::uint8_t* bytes, std::uint32_t length,
                                                  Bytes& out) {
    if (bytes == nullptr || length == 0) return;
    out.insert(out.end(), bytes, bytes + length);
}

int Parser::GADRead_Tag(MRVGADBuffer& in) {
    if (in.empty()) return -1;
    // Stays in place when a single byte is left, as the failed read does not touch it. The int
    // result keeps this 65535 apart from the -1 of an empty buffer. A loop that waits for -1 must
    // also stop at 65535, since the leftover byte is never taken.
    std::uint16_t tag = 0xFFFF;
    GADRead_WORDFromData_outData(in, &tag);
    return tag;
}

bool Parser::GADRead_BYTEFromData_outData(MRVGADBuffer& in, std::uint8_t* value) {
    return readLittleEndian(in, value);
}
bool Parser::GADRead_WORDFromData_outData(MRVGADBuffer& in, std::uint16_t* value) {
    return readLittleEndian(in, value);
}
bool Parser::GADRead_DWORDFromData_outData(MRVGADBuffer& in, std::uint32_t* value) {
    return readLittleEndian(in, value);
}
bool Parser::GADRead_INT64FromData_outData(MRVGADBuffer& in, std::uint64_t* value) {
    return readLittleEndian(in, value);
}

bool Parser::GADRead_ArrayFromData_withLen_outData(MRVGADBuffer& in, std::uint32_t length,
                                                   std::uint8_t* destination) {
    if (destination == nullptr || length == 0 || in.size() < length) return false;
    std::memcpy(destination, in.data(), length);
    in.consume(length);
    return true;
}

// Does not leave out separator units as writeTextField does, so the result is not by itself fit to
// be a field ended by GAD_SEP.
std::optional<Parser::Bytes> Parser::convStringToLittleEndianData(
    const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    Bytes out;
    mrvAppendUTF16LE(*text, out);
    return out;
}

std::optional<std::string> Parser::convLittleEndianDataToString(
    std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    return mrvStringFromUTF16LE(bytes);
}

Parser::Bytes Parser::tagToLittleData(int tag) {
    Bytes out;
    GADWrite_Tag_outData(tag, out);
    return out;
}

// Matches only at even offsets. For tag 3 in 41 03 00 41 03 00, the 03 00 at offset 1 straddles
// two units and is passed over; the one at offset 4 matches, so 4 bytes are returned and 6 are
// taken.
std::optional<std::span<const std::uint8_t>> Parser::readToTagAndSeekData_toTag(MRVGADBuffer& in,
                                                                                int tag) {
    const auto low = static_cast<std::uint8_t>(tag);
    const auto high = static_cast<std::uint8_t>(tag >> 8);
    const std::uint8_t* begin = in.data();
    // An odd last byte is left out of the search, as it cannot be a whole unit.
    const std::size_t units = in.size() / 2;
    // The low byte by memchr, then whole-unit alignment and the high byte.
    std::size_t from = 0;
    while (from < 2 * units) {
        const void* hit = std::memchr(begin + from, low, 2 * units - from);
        if (hit == nullptr) return std::nullopt;
        const auto at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - begin);
        // An even hit below 2 * units has its high byte inside the range too, so at + 1 needs no
        // test of its own. Evenness is checked first because an odd hit may not start a unit.
        if (at % 2 == 0 && begin[at + 1] == high) {
            const std::span<const std::uint8_t> before(begin, at);
            in.consume(at + 2);
            return before;
        }
        // Steps by one byte, not by a unit: after an odd hit the very next byte may be the low
        // byte of the real tag.
        from = at + 1;
    }
    return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> Parser::readData_withLength(MRVGADBuffer& in,
                                                                         std::uint64_t n) {
    if (in.empty()) return std::nullopt;
    // The minimum is taken in 64 bits before the cast, so a large n is not cut where size_t is
    // narrower. An n of 0 on a buffer with bytes gives an empty view, not nullopt.
    const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(n, in.size()));
    const std::span<const std::uint8_t> bytes(in.data(), taken);
    in.consume(taken);
    return bytes;
}

std::optional<std::span<const std::uint8_t>> Parser::readToTagDataAndSeekData_toTagData(
    MRVGADBuffer& in, std::span<const std::uint8_t> pattern) {
    // An empty pattern would match at the front at once and take nothing, so it counts as not
    // found.
    if (in.empty() || pattern.empty()) return std::nullopt;
    const auto view = in.view();
    const auto hit = std::search(view.begin(), view.end(), pattern.begin(), pattern.end());
    if (hit == view.end()) return std::nullopt;
    // The match may begin at an odd offset, unlike in readToTagAndSeekData_toTag: pattern 03 00 in
    // 41 03 00 41 returns 1 byte and takes 3.
    const auto at = static_cast<std::size_t>(hit - view.begin());
    const std::span<const std::uint8_t> before(view.data(), at);
    in.consume(at + pattern.size());
    return before;
}

// ---------------------------------------------------------------------------------------------
// Encoders

bool Parser::parseMyFaxRecord_outData(const MyFax* record, Bytes* out) {
    // The fax number is required because the decoder refuses an empty one; company and memo may be
    // missing and are written as empty fields.
    if (record == nullptr || out == nullptr || !readableHead(*record) ||
        !keepsText(record->faxNumber()))
        return false;
    GADWrite_Tag_outData(GAD_IND, *out);
    writeWordField(low16(record->number()), *out);
    writeTextField(record->name(), *out);
    writeTextField(record->faxNumber(), *out);
    writeTextField(record->company(), *out);
    writeTextField(record->memo(), *out);
    writeWordField(static_cast<std::uint16_t>(record->commMode()), *out);
    writeTimeField(record->timestamp(), *out);
    // The reserved text is a lone separator, and the decoder's skip() expects it just before the
    // end marker.
    writeTextField(std::nullopt, *out);
    writeEnd(*out);
    return true;
}

bool Parser::parseMyFaxGroupRecord_outData(const MyFaxGroup* record, Bytes* out) {
    if (record == nullptr || out == nullptr || !readableHead(*record)) return false;
    GADWrite_Tag_outData(GAD_GRP, *out);
    writeWordField(low16(record->number()), *out);
    writeTextField(record->name(), *out);
    writeTimeField(record->timestamp(), *out);
    // The members keep their container's order here, while the device groups are sorted.
    writeMembers(memberNumbers(*record), false, *out);
    writeEnd(*out);
    return true;
}

bool Parser::parseFaxRecord_outData(const Fax* record, Bytes* out) {
    // The fax number is not tested, since decodeDeviceAddress accepts an empty one.
    if (record == nullptr || out == nullptr || !readableHead(*record)) return false;
    GADWrite_Tag_outData(GAD_FAX_IND, *out);
    writeWordField(low16(record->number()), *out);
    writeTextField(record->name(), *out);
    writeTextField(record->faxNumber(), *out);
    writeEnd(*out);
    return true;
}

bool Parser::parseFaxGroupRecord_outData(const FaxGroup* record, Bytes* out) {
    return encodeDeviceGroup(GAD_FAX_GRP, record, out);
}

bool Parser::parseEmailRecord_outData(const Email* record, Bytes* out) {
    if (record == nullptr || out == nullptr || !readableHead(*record)) return false;
    GADWrite_Tag_outData(GAD_EMAIL_IND, *out);
    writeWordField(low16(record->number()), *out);
    writeTextField(record->name(), *out);
    writeTextField(record->mailAddress(), *out);
    writeEnd(*out);
    return true;
}

bool Parser::parseEmailGroupRecord_outData(const EmailGroup* record, Bytes* out) {
    return encodeDeviceGroup(GAD_EMAIL_GRP, record, out);
}

bool Parser::parseServerRecord_outData(const Server* record, Bytes* out) {
    if (record == nullptr || out == nullptr || !readableHead(*record)) return false;
    const std::int32_t type = record->serverType();
    // Negative types need their own test: the low 16 bits of -65536 are 0, which would pass the
    // second one.
    if (type < 0 || low16(type) >= 2 || !keepsText(record->server())) return false;
    // An SMB server without a share would be refused on reading, so it is not written. For the
    // other type the share may be missing.
    if (type == kMRVServerTypeSMB && !keepsText(record->share())) return false;
    GADWrite_Tag_outData(GAD_SVR_ADRS, *out);
    writeWordField(low16(record->number()), *out);
    // The type stands between number and name, so this layout differs from the head the other
    // records share.
    writeWordField(low16(type), *out);
    writeTextField(record->name(), *out);
    writeTextField(record->server(), *out);
    writeWordField(static_cast<std::uint16_t>(record->port()), *out);
    writeTextField(record->user(), *out);
    // The field holds the password as plainServerPassword returns it, and the decoder puts it
    // through encryptedData again before storing it. No password gives an empty field.
    auto password = mrv_pab::plainServerPassword(record->password());
    writeTextField(password, *out);
    // The local copy is wiped as soon as its field is written; the appended bytes remain in *out.
    if (password) mfp::secureWipe(password->data(), password->size());
    writeTextField(record->path(), *out);
    writeTextField(record->share(), *out);
    writeEnd(*out);
    return true;
}

bool Parser::parseEmailSubject_outData(const std::optional<std::string>& text, Bytes* out) {
    return encodeSetting(GAD_EMAIL_SUBJECT, text, out);
}

bool Parser::parseEmailBody_outData(const std::optional<std::string>& text, Bytes* out) {
    return encodeSetting(GAD_EMAIL_BODY, text, out);
}

// ---------------------------------------------------------------------------------------------
// Decoders

std::shared_ptr<Parser::MyFax> Parser::getMyFaxRecordFromData(MRVGADBuffer& in) {
    if (in.empty()) return nullptr;
    TextField field(in);
    auto record = readHead<MyFax>(in, field, &unstampedMyFax);
    // The setters below each run before the next field is read, because all the texts share one
    // string.
    if (!record || !field.nextNonEmpty()) return nullptr;
    record->setFaxNumber(field.text());
    if (!field.next()) return nullptr;
    record->setCompany(field.text());
    if (!field.next()) return nullptr;
    record->setMemo(field.text());
    // The communication mode is read and not used; the reserved text is skipped.
    const auto mode = readWordField(in);
    // A missing mode also leaves the time empty, so the single test below covers both fields.
    const auto time = mode ? readTimeField(in) : std::nullopt;
    // The record is handed out only once its end marker has been seen; until then a refusal simply
    // drops the half-filled object.
    if (!time || !field.skip() || !readTag(in, GAD_END)) return nullptr;
    record->setTimestamp(*time);
    return record;
}

std::shared_ptr<Parser::MyFaxGroup> Parser::getMyFaxGroupRecordFromData_withMemberRecords(
    MRVGADBuffer& in, const MRVGADMemberIndex<MyFax>& members) {
    if (in.empty()) return nullptr;
    TextField field(in);
    auto group = readHead<MyFaxGroup>(in, field);
    // Reads the time only when there is a group, so one test refuses a bad head and a bad time
    // alike.
    const auto time = group ? readTimeField(in) : std::nullopt;
    if (!time) return nullptr;
    group->setTimestamp(*time);
    // PC-fax groups also keep the member numbers in memIDList, which the device groups do not.
    if (!readMembers(in, members, *group, true) || !readTag(in, GAD_END)) return nullptr;
    return group;
}

std::shared_ptr<Parser::Fax> Parser::getFaxRecordFromData(MRVGADBuffer& in) {
    return decodeDeviceAddress<Fax>(in, &Fax::setFaxNumber);
}

std::shared_ptr<Parser::FaxGroup> Parser::getFaxGroupRecordFromData_withMemberRecords(
    MRVGADBuffer& in, const MRVGADMemberIndex<Fax>& members) {
    return decodeDeviceGroup<FaxGroup>(in, members);
}

std::shared_ptr<Parser::Email> Parser::getEmailRecordFromData(MRVGADBuffer& in) {
    return decodeDeviceAddress<Email>(in, &Email::setMailAddress);
}

std::shared_ptr<Parser::EmailGroup> Parser::getEmailGroupRecordFromData_withMemberRecords(
    MRVGADBuffer& in, const MRVGADMemberIndex<Email>& members) {
    return decodeDeviceGroup<EmailGroup>(in, members);
}

std::shared_ptr<Parser::Server> Parser::getServerRecordFromData(MRVGADBuffer& in) {
    if (in.empty()) return nullptr;
    const auto number = readWordField(in);
    // readHead cannot serve here, because the type comes before the name. The type is read only
    // after a number other than 0.
    const auto type = number && *number != 0 ? readWordField(in) : std::nullopt;
    if (!type || *type >= 2) return nullptr;
    TextField field(in);
    if (!field.nextNonEmpty()) return nullptr;
    auto record = Server::create();
    record->setNumber(*number);
    record->setServerType(*type);
    record->setName(field.text());
    if (!field.nextNonEmpty()) return nullptr;
    record->setServer(field.text());
    const auto port = readWordField(in);
    if (!port || !field.next()) return nullptr;
    record->setServerPort(*port);
    record->setUser(field.text());
    if (!field.next()) return nullptr;
    // An empty field leaves the password as create() set it. If encryptedData yields nothing, the
    // record is still accepted, without a password from the file.
    if (!field.text()->empty()) {
        auto stored = Utilities::encryptedData(field.text());
        if (stored && !stored->empty()) record->setPassword(std::move(*stored));
        // Clears the plain password at once instead of leaving it in the shared string until the
        // next field or the destructor.
        field.wipe();
    }
    if (!field.next()) return nullptr;
    record->setPath(field.text());
    if (!field.next() || !readTag(in, GAD_END)) return nullptr;
    // Comes after the end marker so that a record refused for its empty share has been taken whole
    // and the buffer stands right behind it. The shared string still holds the share, as reading
    // the tag does not change it.
    if (*type == kMRVServerTypeSMB && field.text()->empty()) return nullptr;
    record->setShare(field.text());
    return record;
}

// Subject and body have the same layout and differ only in the tag that the caller has already
// read.
std::optional<std::string> Parser::getEmailSubjectFromData(MRVGADBuffer& in) {
    return decodeSetting(in);
}

std::optional<std::string> Parser::getEmailBodyFromData(MRVGADBuffer& in) {
    return decodeSetting(in);
}
