// Lstk_Backup: the record set's device kinds as eight request blocks (deletions of every free
// number, then the entries, per kind pair), enciphered under the backup key and wrapped in the
// job language. The file is replaced in one step and readable by its owner only: it holds the
// servers' login passwords.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Common/MRVBackupKeys.h"
#include "Listernak/DeviceAccess/LSTKDataSet.h"
#include "Listernak/DeviceAccess/LstkBackupFile.h"
#include "Listernak/DeviceAccess/LstkFileBytes.h"
#include "Listernak/DeviceAccess/LstkFrame.h"
#include "Listernak/DeviceAccess/PABRecords.h"
#include "platform/clock/Clock.h"

namespace Lstk {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes that may hold passwords; wiped when they go.
struct WipedBytes {
    Bytes bytes;
    WipedBytes() = default;
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
    ~WipedBytes() { mfp::secureWipe(bytes); }
};

template <class Record>
std::int32_t LimitOf(const LSTKDATA& data) {
    return data.limits[RecordTraits<Record>::kKind];
}

// The eight blocks packed one after another behind the block-file header.
void BuildBlockFile(const LSTKDATA& data, Bytes& out) {
    // One list serves all the calls below and, being declared ahead of the blocks, is destroyed
    // after them.
    PAB::Info::list records;
    std::array<std::unique_ptr<PAB::Request>, kBackupBlocks> blocks;
    for (auto& block : blocks) block = std::make_unique<PAB::Request>(PAB::kSecurityNone, 0);
    // Blocks 0, 2 and 4 take the deletions, blocks 1, 3 and 5 the entries. A group kind shares the
    // pair of its single entries and is written after them, so the order of these calls is the
    // order of the sections in the file.
    PAB::PABWriteRecords(*blocks[0], *blocks[1], records, LimitOf<tag_LSTK_EMAIL>(data),
                         data.Records<tag_LSTK_EMAIL>());
    PAB::PABWriteRecords(*blocks[0], *blocks[1], records, LimitOf<tag_LSTK_EMAIL_GROUP>(data),
                         data.Records<tag_LSTK_EMAIL_GROUP>());
    PAB::PABWriteRecords(*blocks[2], *blocks[3], records, LimitOf<tag_LSTK_FAX>(data),
                         data.Records<tag_LSTK_FAX>());
    PAB::PABWriteRecords(*blocks[2], *blocks[3], records, LimitOf<tag_LSTK_FAX_GROUP>(data),
                         data.Records<tag_LSTK_FAX_GROUP>());
    PAB::PABWriteRecords(*blocks[4], *blocks[5], records, LimitOf<tag_LSTK_SERVERADDRESS>(data),
                         data.Records<tag_LSTK_SERVERADDRESS>());
    // Subject and body are written without a limit or a deletion block, so each takes one block
    // instead of a pair.
    PAB::PABWriteRecords(*blocks[6], records, data.Records<tag_LSTK_EMAIL_SUBJECT>());
    PAB::PABWriteRecords(*blocks[7], records, data.Records<tag_LSTK_EMAIL_BODY>());

    // The buffer gets its full size before packing: header points into it and each Pack writes
    // into a span of it, so it must not be reallocated on the way.
    std::size_t total = kBlockFileHeaderSize;
    for (const auto& block : blocks) total += block->GetPackedSize();
    out.assign(total, 0);
    std::uint8_t* header = out.data();
    // Four words fill bytes 0 to 15. The size of block n follows at 16 + 4n, and 16 + 8 * 4 gives
    // the 48 at which the first block starts.
    header = PAB::Pack(header, kBlockFileVersion);
    header = PAB::Pack(header, static_cast<std::uint32_t>(kBlockFileHeaderSize));
    header = PAB::Pack(header, static_cast<std::uint32_t>(kBackupBlocks));
    header = PAB::Pack(header, std::uint32_t{0});
    std::size_t at = kBlockFileHeaderSize;
    for (const auto& block : blocks) {
        const std::size_t size = block->Pack(std::span(out).subspan(at));
        header = PAB::Pack(header, static_cast<std::uint32_t>(size));
        at += size;
    }
}

// "%Y%m%d%H%M" of the process clock's local time.
std::string DateStamp() {
    const platform::Clock& clock = platform::clock();
    const platform::LocalTime now = clock.toLocal(clock.now());
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d", now.year, now.month, now.day, now.hour,
                  now.minute);
    return text;
}

void Append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

Bytes FileBytes(std::span<const std::uint8_t> body) {
    // Read once, so that the two comment lines and the binary header carry the same minute.
    const std::string date = DateStamp();
    Bytes file;
    Append(file, kBackupUEL);
    Append(file, "@PJL\r\n");
    Append(file, "@PJL COMMENT BUILD=" + date + "\r\n");
    Append(file, "@PJL COMMENT VERSION:BACKUP=" + date + "\r\n");
    Append(file, "@PJL ENTER LANGUAGE=DOWNLOAD\r\n");

    // Starts as zeros, because the fields do not fill it: the 13-character signature ends before
    // the date at 16, and the 12-character date before the word at 32. The gaps count in the
    // header sum.
    std::array<std::uint8_t, kBackupHeaderSize> header{};
    std::copy(kBackupSignature.begin(), kBackupSignature.end(), header.begin());
    std::copy(date.begin(), date.end(), header.begin() + kHeaderDate);
    PAB::Pack(header.data() + kHeaderDeviceWord, kBackupDeviceWord);
    PAB::Pack(header.data() + kHeaderBodyLength, static_cast<std::uint32_t>(body.size()));
    PAB::Pack(header.data() + kHeaderBodySum, BackupChecksum(body));
    PAB::Pack(header.data() + kHeaderFormatWord, kBackupFormatWord);
    // Has to be written last, as it sums all the words before it, the body's checksum included.
    PAB::Pack(header.data() + kHeaderSum, BackupHeaderChecksum(header));
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), body.begin(), body.end());
    Append(file, kBackupUEL);
    return file;
}

std::uint32_t Backup(CFStringRef path, const LSTKDATA& data) {
    // Its destructor wipes the unenciphered blocks on each return below, the early ones included.
    WipedBytes plain;
    BuildBlockFile(data, plain.bytes);
    mfp::BackupKeyBytes key;
    if (!mfp::backupKey(key)) {
        LSTK_LOG(kLogBackup, "Lstk_Backup: no usable backup key.\n");
        return LSTKERR_OTHER;
    }
    // Rounded up to the cipher's 8-byte blocks, so 13 bytes would get (13 + 7) & ~7 = 16.
    // Lstk_Encode is given the unrounded length, while the file header records the rounded one
    // through body.size().
    Bytes body((plain.bytes.size() + 7) & ~std::size_t{7}, 0);
    Lstk_Encode(key.bytes.data(), static_cast<int32_t>(key.length), body.data(), plain.bytes.data(),
                static_cast<uint32_t>(plain.bytes.size()));
    // A path that yields no text ends the backup here, before a file is touched.
    const std::optional<std::string> file =
        PathText(path, "Lstk_Backup: bad file path string.", kLogBackup);
    if (!file) return LSTKERR_PARAM;
    return ReplaceFileBytes(*file, FileBytes(body), "Lstk_Backup", kLogBackup,
                            mfp::FileAccess::OwnerOnly);
}

}  // namespace

std::uint32_t BackupChecksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    // The sum wraps modulo 2^32. Of 10 bytes, the words at 0 and 4 count and bytes 8 and 9 do not.
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        sum += PAB::Scaler<std::uint32_t>(bytes.data(), at);
    }
    return sum;
}

std::uint32_t BackupHeaderChecksum(std::span<const std::uint8_t, kBackupHeaderSize> header) {
    // Leaving the last word out equals counting it as zero, so the result is the same whether or
    // not that word has been written yet.
    return BackupChecksum(header.first(kHeaderSum));
}

}  // namespace Lstk

uint32_t Lstk_Backup(CFStringRef path, const LSTKDATA* data) {
    // Both checks must come before data is dereferenced; when both arguments are null, the path
    // decides the status.
    if (path == nullptr) return LSTKERR_PARAM;
    if (data == nullptr) return LSTKERR_NULL_DATA;
    return Lstk::RunInFrame([&] { return Lstk::Backup(path, *data); });
}
