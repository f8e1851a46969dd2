// The per-kind record unpackers of received blocks.
#include "FWKCTVCommon/Classes/PABParser/MRVPABRecordMapping.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseEmailSettings.h"
#include "Logger/Logger.h"

using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;

namespace {

// Unpacks the records of a received block, one entry point per kind, each handing its image type
// and mapping function to a shared template. The list templates check the arguments, append to the
// caller's list while whole records remain, and set the parsed length only on success, so the
// caller can step past the block. Settings, being single texts, go through a template of their
// own. The argument check logs just the first problem it finds, in the order count, data, output,
// length.
bool argumentsFit(std::uint16_t count, std::span<const std::uint8_t> data, const void* out,
                  const std::uint64_t* parsed) {
    if (count == 0) {
        MRV_LOG_ERROR("number of record is zero");
    } else if (data.empty()) {
        MRV_LOG_ERROR("inData is invalid");
    } else if (out == nullptr) {
        MRV_LOG_ERROR("outRecords is nil");
    } else if (parsed == nullptr) {
        MRV_LOG_ERROR("parsedLength is invalid");
    } else {
        return true;
    }
    return false;
}

// Fixed-size kinds: a record not wholly present is missing.
template <class Image, class List, class Unpack>
std::uint32_t unpackFixed(std::uint16_t count, std::span<const std::uint8_t> data, List* out,
                          std::uint64_t* parsed, Unpack unpack) {
    // A zero count is refused as a bad argument, not taken as an empty success, so callers have to
    // leave out empty blocks.
    if (!argumentsFit(count, data, out, parsed)) return kMRVPABBadArgument;
    std::uint64_t total = 0;
    std::uint16_t done = 0;
    // With count 3 and bytes for two and a half records, two are appended, done stops at 2 and the
    // call fails below. Bytes beyond the counted records are left unread.
    while (done < count && data.size() >= Image::kSize) {
        out->push_back(unpack(Image(data.first(Image::kSize))));
        data = data.subspan(Image::kSize);
        total += Image::kSize;
        ++done;
    }
    // On this path the records already appended stay in out and *parsed is not written.
    if (done < count) {
        MRV_LOG_ERROR("number of record is not match");
        return kMRVPABGeneralError;
    }
    *parsed = total;
    return kMRVPABSuccess;
}

// Group kinds: a group announcing more members than its layout holds, or whose member
// numbers run past the bytes, is refused like a missing record.
template <class Image, class List, class Unpack>
std::uint32_t unpackGroups(std::uint16_t count, std::span<const std::uint8_t> data, List* out,
                           std::uint64_t* parsed, Unpack unpack) {
    if (!argumentsFit(count, data, out, parsed)) return kMRVPABBadArgument;
    std::uint64_t total = 0;
    std::uint16_t done = 0;
    while (done < count && data.size() >= Image::kFixedSize) {
        const Image image(data);
        // Member numbers take two bytes each behind the fixed part, so a group of 3 is 6 bytes
        // longer than an empty one, and groups of one block can differ in length.
        const std::size_t length =
            Image::kFixedSize + 2 * static_cast<std::size_t>(image.getGroupEntry());
        // Both tests come before unpacking, so a refused group never reaches out; breaking leaves
        // done short of count, which the check below turns into the error.
        if (!image.hasValidGroupEntry() || length > data.size()) break;
        out->push_back(unpack(image));
        data = data.subspan(length);
        total += length;
        ++done;
    }
    if (done < count) {
        MRV_LOG_ERROR("number of record is not match");
        return kMRVPABGeneralError;
    }
    *parsed = total;
    return kMRVPABSuccess;
}

// Unpacks one text setting. There is no record count to check, and missingOut is the log line for
// a null output. size is the setting's fixed size, reported as consumed however short the text is.
template <class Read>
std::uint32_t unpackSetting(std::span<const std::uint8_t> data, std::string* out,
                            std::uint64_t* parsed, const char* missingOut, std::size_t size,
                            Read read) {
    if (data.empty()) {
        MRV_LOG_ERROR("inData is invalid");
        return kMRVPABBadArgument;
    }
    if (out == nullptr) {
        MRV_LOG_ERROR(missingOut);
        return kMRVPABBadArgument;
    }
    if (parsed == nullptr) {
        MRV_LOG_ERROR("parsedLength is invalid");
        return kMRVPABBadArgument;
    }
    // When read gives no text, *out keeps what it held and the status is still success.
    if (const auto text = read(data)) *out = *text;
    *parsed = size;
    return kMRVPABSuccess;
}

using Settings = comKorvalenNdLoomfieldScannerMRVPABParseEmailSettings;

}  // namespace

// On success out has grown by count records, behind what it already held, and *parsed is count
// times the record size.
std::uint32_t PAB::pab_DataToFaxRecord_inData_outRecords_parsedDataLength(
    std::uint16_t count, std::span<const std::uint8_t> data, FaxList* out, std::uint64_t* parsed) {
    return unpackFixed<comKorvalenNdLoomfieldScannerMRVPABParseFax>(count, data, out, parsed,
                                                                    mrv_pab::unpackFax);
}

std::uint32_t PAB::pab_DataToEmailRecord_inData_outRecords_parsedDataLength(
    std::uint16_t count, std::span<const std::uint8_t> data, EmailList* out,
    std::uint64_t* parsed) {
    return unpackFixed<comKorvalenNdLoomfieldScannerMRVPABParseEmail>(count, data, out, parsed,
                                                                      mrv_pab::unpackEmail);
}

std::uint32_t PAB::pab_DataToServerRecord_inData_outRecords_parsedDataLength(
    std::uint16_t count, std::span<const std::uint8_t> data, ServerList* out,
    std::uint64_t* parsed) {
    return unpackFixed<comKorvalenNdLoomfieldScannerMRVPABParseServer>(count, data, out, parsed,
                                                                       mrv_pab::unpackServer);
}

// Here *parsed is a sum of group lengths that may differ, so it cannot be worked out from count
// alone.
std::uint32_t PAB::pab_DataToFaxGroupRecord_inData_outRecords_parsedDataLength(
    std::uint16_t count, std::span<const std::uint8_t> data, FaxGroupList* out,
    std::uint64_t* parsed) {
    return unpackGroups<comKorvalenNdLoomfieldScannerMRVPABParseFaxGroup>(count, data, out, parsed,
                                                                          mrv_pab::unpackFaxGroup);
}

std::uint32_t PAB::pab_DataToEmailGroupRecord_inData_outRecords_parsedDataLength(
    std::uint16_t count, std::span<const std::uint8_t> data, EmailGroupList* out,
    std::uint64_t* parsed) {
    return unpackGroups<comKorvalenNdLoomfieldScannerMRVPABParseEmailGroup>(
        count, data, out, parsed, mrv_pab::unpackEmailGroup);
}

std::uint32_t PAB::pab_DataToEmailSubject_outSubject_parsedDataLength(
    std::span<const std::uint8_t> data, std::string* outSubject, std::uint64_t* parsed) {
    // The lambda builds a settings parser for the subject only; the body has its own initializer
    // and size.
    return unpackSetting(data, outSubject, parsed, "outSubject is nil", Settings::kSubjectSize,
                         [](std::span<const std::uint8_t> bytes) {
                             return Settings::initWithDataSubject(bytes).getEmailSubject();
                         });
}

std::uint32_t PAB::pab_DataToEmailBody_outBody_parsedDataLength(std::span<const std::uint8_t> data,
                                                                std::string* outBody,
                                                                std::uint64_t* parsed) {
    return unpackSetting(data, outBody, parsed, "outBody is nil", Settings::kBodySize,
                         [](std::span<const std::uint8_t> bytes) {
                             return Settings::initWithDataBody(bytes).getEmailBody();
                         });
}
