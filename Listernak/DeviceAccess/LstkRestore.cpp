// Lstk_Restore: the job-language wrapper, the header and its checksums, the body deciphered
// under the backup key, and every entries block of the block file put into the record set.
// Every length and offset of the file is checked against the bytes that are there before it
// is used.
#include <algorithm>
#include <bitset>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Common/MRVBackupKeys.h"
#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "Listernak/DeviceAccess/LSTKDataSet.h"
#include "Listernak/DeviceAccess/LstkBackupFile.h"
#include "Listernak/DeviceAccess/LstkFileBytes.h"
#include "Listernak/DeviceAccess/LstkFrame.h"
#include "Listernak/DeviceAccess/PABRecords.h"

namespace Lstk {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Carries the log line of a refused file from Fail up to RestoreBytes or RestoreBlockFile. It has
// no base class, so ReadBlock's catch of MalformedBlock lets it through with its own line.
struct BadFile {
    std::string line;
};

// A reading position in the file's bytes.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // White space skipped, then at most 9 characters up to the next white space.
    std::string Word() {
        while (at_ < bytes_.size() && std::isspace(bytes_[at_])) ++at_;
        std::string word;
        // The cap of 9 lets text follow the word directly: from "ABCDEFGHI@PJL" this returns
        // "ABCDEFGHI" and the next Line starts at "@PJL". White space that ends a word is not
        // consumed.
        while (at_ < bytes_.size() && word.size() < 9 && !std::isspace(bytes_[at_])) {
            word += static_cast<char>(bytes_[at_++]);
        }
        return word;
    }
    // The bytes up to the next LF, without it; none at the end of the data.
    std::optional<std::string> Line() {
        const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(at_);
        const auto lf = std::find(begin, bytes_.end(), '\n');
        if (lf == bytes_.end()) return std::nullopt;
        std::string line(begin, lf);
        at_ = static_cast<std::size_t>(lf - bytes_.begin()) + 1;
        return line;
    }
    std::size_t Left() const { return bytes_.size() - at_; }
    // Makes no check of its own: count must be at most Left(), which ReadBody compares before both
    // of its calls. The pointer leads into the file's bytes, not to a copy.
    const std::uint8_t* Take(std::size_t count) {
        const std::uint8_t* from = bytes_.data() + at_;
        at_ += count;
        return from;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

[[noreturn]] void Fail(std::string line) { throw BadFile{std::move(line)}; }

std::string Printable(const std::string& text) { return text.substr(0, text.find('\0')); }

void ReadTextPart(Reader& reader) {
    const std::string opening = reader.Word();
    if (opening != kBackupUEL) Fail("Lstk_Restore: Bad UEL " + Printable(opening));
    // Left only at the enter line or by Fail: a file without that line runs out of LFs, and the
    // nullopt is refused like a wrong prefix.
    for (;;) {
        const std::optional<std::string> line = reader.Line();
        if (!line || line->size() <= 4 || line->compare(0, 4, "@PJL") != 0) {
            Fail("Lstk_Restore: Bad @PJL line " + Printable(line.value_or(std::string())));
        }
        if (*line == kBackupEnterLine) return;
    }
}

bool KnownSignature(const std::uint8_t* header) {
    const std::string signature(reinterpret_cast<const char*>(header),
                                ::strnlen(reinterpret_cast<const char*>(header), 16));
    return signature == kBackupSignature || signature == kBackupOtherSignature;
}

// The enciphered body, checked; the reader is left after it.
std::span<const std::uint8_t> ReadBody(Reader& reader) {
    if (reader.Left() < kBackupHeaderSize) Fail("Lstk_Restore: Can't read binary header");
    const std::span<const std::uint8_t, kBackupHeaderSize> header(reader.Take(kBackupHeaderSize),
                                                                  kBackupHeaderSize);
    // The header's own sum is compared first, so that no other field is used from a damaged
    // header.
    if (PAB::Scaler<std::uint32_t>(header.data(), kHeaderSum) != BackupHeaderChecksum(header)) {
        Fail("Lstk_Restore: Bad binary header checksum");
    }
    // The smallest length that passes is 48: 47 and less are refused, and 50 leaves 2 over a
    // multiple of 8.
    const std::uint32_t length = PAB::Scaler<std::uint32_t>(header.data(), kHeaderBodyLength);
    // A length that is not whole cipher blocks, or more than the file holds, is refused before
    // anything is allocated or deciphered for it.
    if (!KnownSignature(header.data()) ||
        PAB::Scaler<std::uint32_t>(header.data(), kHeaderDeviceWord) != kBackupDeviceWord ||
        length <= 47 || length % 8 != 0 || length > reader.Left() ||
        PAB::Scaler<std::uint32_t>(header.data(), kHeaderFormatWord) != kBackupFormatWord) {
        Fail("Lstk_Restore: Bad binary header");
    }
    const std::span<const std::uint8_t> body(reader.Take(length), length);
    // The sum covers the enciphered bytes, so damage is found before the key is fetched.
    if (BackupChecksum(body) != PAB::Scaler<std::uint32_t>(header.data(), kHeaderBodySum)) {
        Fail("Lstk_Restore: Bad binary data checksum");
    }
    const std::string closing = reader.Word();
    if (closing != kBackupUEL) Fail("Lstk_Restore: Bad UEL " + Printable(closing));
    return body;
}

// The kinds one block set, staged until the whole block has been read.
struct StagedKinds {
    LSTKDATA data;
    // Tells a kind the block held, even with no records, from one it did not: the first replaces
    // the caller's list, the second leaves it alone.
    std::bitset<kRecordKindCount> set;

    template <class Record>
    void Read(const PAB::Header2Iterator& header2) {
        PAB::PABReadRecords(header2, data.Records<Record>());
        set.set(RecordTraits<Record>::kKind);
    }
    template <class Record>
    void MoveInto(LSTKDATA& out) {
        if (set.test(RecordTraits<Record>::kKind))
            out.Records<Record>().swap(data.Records<Record>());
    }
    // Runs only after the last header 2 has been read. The list has to match the switch in
    // StageHeader: a kind missing here would be staged and then dropped with the StagedKinds.
    void CommitTo(LSTKDATA& out) {
        MoveInto<tag_LSTK_EMAIL>(out);
        MoveInto<tag_LSTK_EMAIL_GROUP>(out);
        MoveInto<tag_LSTK_SERVERADDRESS>(out);
        MoveInto<tag_LSTK_FAX>(out);
        MoveInto<tag_LSTK_FAX_GROUP>(out);
        MoveInto<tag_LSTK_EMAIL_SUBJECT>(out);
        MoveInto<tag_LSTK_EMAIL_BODY>(out);
    }
};

void StageHeader(const PAB::Header2Iterator& header2, StagedKinds& staged) {
    // Other info types and unknown ids are passed over, not refused, so the rest of the block is
    // still read.
    if (header2->InfoType != PAB::kInfoEntries) return;
    switch (header2->InfoID) {
        case PAB::kEMail:
            return staged.Read<tag_LSTK_EMAIL>(header2);
        case PAB::kEMailGroup:
            return staged.Read<tag_LSTK_EMAIL_GROUP>(header2);
        case PAB::kServerAddress:
            return staged.Read<tag_LSTK_SERVERADDRESS>(header2);
        case PAB::kFaxNumber:
            return staged.Read<tag_LSTK_FAX>(header2);
        case PAB::kFaxGroup:
            return staged.Read<tag_LSTK_FAX_GROUP>(header2);
        case PAB::kEMailSubject:
            return staged.Read<tag_LSTK_EMAIL_SUBJECT>(header2);
        case PAB::kEMailBody:
            return staged.Read<tag_LSTK_EMAIL_BODY>(header2);
        default:
            return;
    }
}

// One block within its declared size; a count or size that runs past it fails the block.
void ReadBlock(int index, const std::uint8_t* block, std::size_t size, LSTKDATA& out) {
    const std::string bad = "Lstk_Restore: Bad Pab[" + std::to_string(index) + "]";
    StagedKinds staged;
    try {
        const PAB::Header1 header1(block, size);
        // Versions 0 and 1 pass. This Fail is not caught below, so its own line is logged instead
        // of the Bad Pab one.
        if (header1.Version > 1) Fail("Lstk_Restore: Version missmatch.");
        for (PAB::Header2Iterator header2(header1, block, size); !header2.IsEnd(); header2.Next()) {
            LSTK_LOG(kLogBackupBlocks, "Lstk_Restore: Pab[%d] type %d id %d num %d\n", index,
                     header2->InfoType, header2->InfoID, header2->Number);
            StageHeader(header2, staged);
        }
    } catch (const PAB::MalformedBlock&) {
        Fail(bad);
    }
    // Reached only when the whole block was read, so a failing block changes nothing in out; the
    // blocks before it have been committed by then.
    staged.CommitTo(out);
}

void ReadBlockFile(std::span<const std::uint8_t> plain, LSTKDATA& out) {
    if (plain.size() < kBlockFileHeaderSize) Fail("Lstk_Restore: Bad PabFileHdr");
    const std::uint32_t version = PAB::Scaler<std::uint32_t>(plain.data(), 0);
    // Held in 64 bits, as is each size, so that start + size cannot wrap: 0xFFFFFFF0 + 0x20 would
    // come out as 0x10 in 32 bits and pass the bounds test.
    const std::uint64_t first = PAB::Scaler<std::uint32_t>(plain.data(), 4);
    const std::uint32_t count = PAB::Scaler<std::uint32_t>(plain.data(), 8);
    if (version != kBlockFileVersion || count > kBackupBlocks || first < kBlockFileHeaderSize ||
        first > plain.size()) {
        Fail("Lstk_Restore: Bad PabFileHdr");
    }
    // Blocks lie end to end: with sizes 100 and 60 the second starts at first + 100. start never
    // passes plain.size(), because each size is tested before it is added.
    std::uint64_t start = first;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The sizes stand 4 bytes apart from offset 16, so block 2 has its size at 24. This read
        // is not tested itself, so kBlockFileHeaderSize has to cover 16 + 4 * kBackupBlocks bytes.
        const std::uint64_t size = PAB::Scaler<std::uint32_t>(plain.data(), 16 + 4 * i);
        const int index = static_cast<int>(i);
        if (start + size > plain.size())
            Fail("Lstk_Restore: Bad Pab[" + std::to_string(index) + "]");
        ReadBlock(index, plain.data() + start, static_cast<std::size_t>(size), out);
        start += size;
    }
}

// The failure's line logged; the status of a bad file.
std::uint32_t Refused(const BadFile& bad) {
    LSTK_LOG(kLogBackup, "%s\n", bad.line.c_str());
    return LSTKERR_FILE_FORMAT;
}

// A path that cannot be turned into text or a file that cannot be read gives LSTKERR_PARAM; bad
// contents give LSTKERR_FILE_FORMAT from RestoreBytes.
std::uint32_t Restore(CFStringRef path, LSTKDATA& out) {
    const std::optional<std::string> file =
        PathText(path, "Lstk_Restore: bad file path string.", kLogBackup);
    if (!file) return LSTKERR_PARAM;
    Bytes bytes;
    try {
        bytes = ReadFileBytes(*file);
    } catch (const MacUtilities::POSIXException&) {
        LSTK_LOG(kLogBackup, "Lstk_Restore: open \"%s\" failed.\n", file->c_str());
        return LSTKERR_PARAM;
    }
    return RestoreBytes(bytes, out);
}

}  // namespace

std::uint32_t RestoreBytes(std::span<const std::uint8_t> file, LSTKDATA& out) {
    try {
        Reader reader(file);
        ReadTextPart(reader);
        const std::span<const std::uint8_t> body = ReadBody(reader);
        mfp::BackupKeyBytes key;
        if (!mfp::backupKey(key)) Fail("Lstk_Restore: no usable backup key.");
        Bytes plain(body.size(), 0);
        // Wipes the deciphered bytes on every way out, also when ReadBlockFile throws. It is
        // declared after plain, so it is destroyed first, while the vector still holds them.
        struct Wipe {
            Bytes& bytes;
            ~Wipe() { mfp::secureWipe(bytes); }
        } const wipe{plain};
        Lstk_Decode(key.bytes.data(), static_cast<int32_t>(key.length), plain.data(), body.data(),
                    static_cast<uint32_t>(body.size()));
        ReadBlockFile(plain, out);
        return LSTKERR_NOERR;
    } catch (const BadFile& bad) {
        return Refused(bad);
    }
}

// Starts where RestoreBytes has deciphered the body, so no text part, checksum or key is needed.
// The bytes stay the caller's and are not wiped here.
std::uint32_t RestoreBlockFile(std::span<const std::uint8_t> plain, LSTKDATA& out) {
    try {
        ReadBlockFile(plain, out);
        return LSTKERR_NOERR;
    } catch (const BadFile& bad) {
        return Refused(bad);
    }
}

}  // namespace Lstk

uint32_t Lstk_Restore(CFStringRef path, LSTKDATA* out) {
    // path is tested first, so two nulls give LSTKERR_PARAM.
    if (path == nullptr) return LSTKERR_PARAM;
    if (out == nullptr) return LSTKERR_NULL_DATA;
    return Lstk::RunInFrame([&] { return Lstk::Restore(path, *out); });
}
