/*
 * Copies fields between address-book record objects and the device's record images, with a pack
 * and an unpack function for each kind; the two group kinds share one template per direction.
 * Server passwords change form on the way: encrypted in the record, plain in the image, with the
 * local plain copies wiped after use. Packing a group reads its linked member objects, while
 * unpacking only collects numbers in memIDList. An unpacked group therefore has to be linked to
 * its members before its list can be packed again.
 */
#include "FWKCTVCommon/Classes/PABParser/MRVPABRecordMapping.h"

#include <algorithm>
#include <vector>

#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"

namespace mrv_pab {

namespace {

using Utilities = comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine;

// Works on the characters in place and leaves the string's length as it was, so the string must
// not be used as text afterwards.
void wipeText(std::string& text) { mfp::secureWipe(text.data(), text.size()); }

// Null members are skipped, so the result can be shorter than the member set. Members iterated as
// 7, 2, 5 give 2, 5, 7 for Ascending and stay 7, 2, 5 for AsSet.
std::vector<std::int32_t> memberNumbers(const comKorvalenNdLoomfieldScannerMRVGroupRecord& group,
                                        MemberOrder order) {
    std::vector<std::int32_t> numbers;
    numbers.reserve(group.members().size());
    for (const auto& member : group.members()) {
        if (member) numbers.push_back(member->number());
    }
    if (order == MemberOrder::Ascending) std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The count comes from the collected numbers and not from the member set, so a null member leaves
// neither a gap nor a count that is too high. Three numbers set the count to 3 and fill indexes 0
// to 2.
template <class Image>
Image packGroup(const comKorvalenNdLoomfieldScannerMRVGroupRecord& group, MemberOrder order) {
    Image image;
    image.setId(group.number());
    image.setName(group.name());
    const std::vector<std::int32_t> numbers = memberNumbers(group, order);
    // The count first: member numbers are only written below it.
    image.setGroupEntry(static_cast<std::int32_t>(numbers.size()));
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        image.setMemId_withIndex(numbers[i], static_cast<std::int32_t>(i));
    }
    return image;
}

// The loop runs as far as the image's own count says, so that count must have been checked before.
// getMemId answers 0 past the image's slots, and an oversized count would fill the list with
// zeros.
template <class Group, class Image>
std::shared_ptr<Group> unpackGroup(const Image& image) {
    auto group = Group::create();
    group->setNumber(image.getId());
    group->setName(image.getName());
    for (std::int32_t i = 0; i < image.getGroupEntry(); ++i) {
        group->memIDList().push_back(image.getMemId(i));
    }
    return group;
}

}  // namespace

comKorvalenNdLoomfieldScannerMRVPABParseFax packFax(
    const comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress& record) {
    comKorvalenNdLoomfieldScannerMRVPABParseFax image;
    image.setId(record.number());
    image.setName(record.name());
    image.setFax(record.faxNumber());
    image.setFlag(record.getFlag());
    image.setReserve(record.getReserve());
    return image;
}

comKorvalenNdLoomfieldScannerMRVPABParseEmail packEmail(
    const comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress& record) {
    comKorvalenNdLoomfieldScannerMRVPABParseEmail image;
    image.setId(record.number());
    image.setName(record.name());
    image.setEmail(record.mailAddress());
    return image;
}

// Gives nothing when decryption fails or when the text is empty or all zeros. Otherwise a
// decrypted "\0abc\0\0" has first 1 and last 3, so substr(1, 3) yields "abc"; zeros between other
// characters stay. The result is a plain password, which the caller has to wipe.
Text plainServerPassword(const comKorvalenNdLoomfieldScannerMRVAddressRecord::Bytes& stored) {
    Text plain = Utilities::stringWithEncryptedData(stored);
    if (!plain) return std::nullopt;
    const std::size_t first = plain->find_first_not_of('\0');
    if (first == std::string::npos) {
        wipeText(*plain);
        return std::nullopt;
    }
    const std::size_t last = plain->find_last_not_of('\0');
    std::string trimmed = plain->substr(first, last - first + 1);
    // The trimmed text is a separate string, so the untrimmed one needs its own wipe.
    wipeText(*plain);
    return trimmed;
}

comKorvalenNdLoomfieldScannerMRVPABParseServer packServer(
    const comKorvalenNdLoomfieldScannerMRVDeviceServerAddress& record) {
    comKorvalenNdLoomfieldScannerMRVPABParseServer image;
    image.setId(record.number());
    // Only the low eight bits of the server type reach the image.
    image.setType(static_cast<std::uint8_t>(record.serverType()));
    image.setName(record.name());
    image.setAddress(record.server());
    image.setPort(record.port());
    image.setLoginName(record.user());
    Text password = plainServerPassword(record.password());
    // The password has to be in the image before the local copy is wiped; in the other order the
    // wiped characters would be packed.
    image.setPassword(password);
    if (password) wipeText(*password);
    image.setPath(record.path());
    image.setShare(record.share());
    return image;
}

comKorvalenNdLoomfieldScannerMRVPABParseFaxGroup packFaxGroup(
    const comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup& group, MemberOrder order) {
    return packGroup<comKorvalenNdLoomfieldScannerMRVPABParseFaxGroup>(group, order);
}

comKorvalenNdLoomfieldScannerMRVPABParseEmailGroup packEmailGroup(
    const comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup& group, MemberOrder order) {
    return packGroup<comKorvalenNdLoomfieldScannerMRVPABParseEmailGroup>(group, order);
}

std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress> unpackFax(
    const comKorvalenNdLoomfieldScannerMRVPABParseFax& image) {
    auto record = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
    record->setNumber(image.getId());
    record->setName(image.getName());
    record->setFaxNumber(image.getFax());
    // Flags are read as booleans, so a device byte of 5 is stored as 1 and the original value is
    // not kept.
    record->setReserve(image.getReserve() ? 1 : 0);
    record->setFlag(image.getFlag() ? 1 : 0);
    return record;
}

std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress> unpackEmail(
    const comKorvalenNdLoomfieldScannerMRVPABParseEmail& image) {
    auto record = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create();
    record->setNumber(image.getId());
    record->setName(image.getName());
    record->setMailAddress(image.getEmail());
    return record;
}

std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress> unpackServer(
    const comKorvalenNdLoomfieldScannerMRVPABParseServer& image) {
    auto record = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::create();
    record->setNumber(image.getId());
    record->setServerType(image.getType());
    record->setName(image.getName());
    record->setServer(image.getAddress());
    record->setServerPort(image.getPort());
    record->setUser(image.getLoginName());
    // The plain text is needed only until it has been encrypted, so it is wiped before anything
    // else happens. A password that is absent or encrypts to nothing leaves the record's password
    // unset.
    Text password = image.getPassword();
    auto encrypted = Utilities::encryptedData(password);
    if (password) wipeText(*password);
    if (encrypted && !encrypted->empty()) record->setPassword(encrypted);
    record->setPath(image.getPath());
    record->setShare(image.getShare());
    return record;
}

std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup> unpackFaxGroup(
    const comKorvalenNdLoomfieldScannerMRVPABParseFaxGroup& image) {
    return unpackGroup<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>(image);
}

std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup> unpackEmailGroup(
    const comKorvalenNdLoomfieldScannerMRVPABParseEmailGroup& image) {
    return unpackGroup<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>(image);
}

}  // namespace mrv_pab
