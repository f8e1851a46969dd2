// The address-book commands of the accessor: a request block travels behind a 4-byte big-endian
// length, zero-padded to whole cipher blocks (for the IsPlov family bare, at offset 0), and a
// get reply is walked within the bytes that came and checked against its checksum.
#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "Common/MRVSecureWipe.h"
#include "Listernak/DeviceAccess/LstkFrame.h"
#include "Listernak/DeviceAccess/PABBytes.h"
#include "Listernak/DeviceAccess/PABIterator.h"
#include "Listernak/DeviceAccess/PABRequest.h"
#include "Listernak/DeviceAccess/PlovAccess/ScannerAccessor.h"

namespace Scanner {

namespace {

constexpr std::size_t kLengthPrefix = 4;

// Adding 7 and clearing the low three bits gives the next multiple of 8: 18 becomes 24, while 24
// and 0 stay as they are.
std::size_t RoundUpTo8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

// Buffers hold passcodes and server passwords: wiped on every way out.
struct WipedBuffer {
    // The zero fill doubles as the padding, since Frame writes nothing after the packed request.
    // The vector keeps this size for its whole life, so no reallocation leaves an unwiped copy
    // behind.
    explicit WipedBuffer(std::size_t size) : bytes(size, 0) {}
    ~WipedBuffer() { mfp::secureWipe(bytes); }
    WipedBuffer(const WipedBuffer&) = delete;
    WipedBuffer& operator=(const WipedBuffer&) = delete;
    std::vector<std::uint8_t> bytes;
};

// Packs the request at its place in a buffer of `size` bytes (at least the framed request);
// answers the length the command sends.
std::uint32_t Frame(PAB::Request& request, bool isPlov, WipedBuffer& buffer) {
    if (isPlov) return static_cast<std::uint32_t>(request.Pack(buffer.bytes));
    // Packing behind the gap first lets the prefix be filled in once the size is known. The prefix
    // counts only the packed block, not itself or the padding: a 22-byte request gets the prefix
    // 22 and travels as 26 rounded up to 32 bytes.
    const std::size_t packed = request.Pack(std::span(buffer.bytes).subspan(kLengthPrefix));
    PAB::Pack(buffer.bytes.data(), static_cast<std::uint32_t>(packed));
    return static_cast<std::uint32_t>(RoundUpTo8(packed + kLengthPrefix));
}

// Must agree with the rounding in Frame, which packs into a buffer of this size and may answer its
// full length as the length to send.
std::size_t FramedSize(std::size_t size, bool isPlov) {
    return isPlov ? size : RoundUpTo8(size + kLengthPrefix);
}

}  // namespace

// One buffer carries the request out and takes the reply in, so it must hold replyCapacity bytes
// as well as requestLength.
void Accessor::GetPAB(std::uint8_t* buffer, std::uint32_t requestLength,
                      std::uint32_t replyCapacity) {
    Require(transport_->GetPAB(buffer, requestLength, replyCapacity));
}

void Accessor::SetPAB(std::uint8_t* buffer, std::uint32_t length) {
    Require(transport_->SetPAB(buffer, length));
}

void Accessor::GetPAB(PAB::SecurityCheck securityCheck, std::uint16_t password,
                      std::uint8_t infoType, std::uint8_t infoID, std::uint16_t startNo,
                      std::uint16_t number, PAB::Info::list& list) {
    PAB::Request request(securityCheck, password);
    request.insert(PAB::Header2(infoType, infoID, startNo, number));
    // CalcBufferSize covers the reply asked for, GetPackedSize the request itself; the shared
    // buffer needs the larger. For 200 fax numbers of 90 bytes the reply takes 14 + 6 + 18000 =
    // 18020 bytes, framed to 18024.
    const std::size_t size =
        FramedSize(std::max(request.CalcBufferSize(), request.GetPackedSize()), IsPlov());
    WipedBuffer buffer(size);
    const std::uint32_t length = Frame(request, IsPlov(), buffer);
    GetPAB(buffer.bytes.data(), length, static_cast<std::uint32_t>(size));
    // The reported count is capped at the buffer size, so the decoder stays inside the allocation
    // even if the transport answers more.
    DecodeReply(buffer.bytes.data(), std::min<std::size_t>(transport_->GetActCount(), size), list);
}

// Records enter the caller's list before the checksum is compared, so a call that throws can still
// leave entries there.
void Accessor::DecodeReply(const std::uint8_t* buffer, std::size_t received,
                           PAB::Info::list& list) {
    const std::size_t offset = IsPlov() ? 0 : kLengthPrefix;
    // Comes before the subtraction below, because 3 - 4 in an unsigned type would wrap to a huge
    // available size.
    if (received < offset) throw TransportError(kResultInternalError);
    const std::uint8_t* block = buffer + offset;
    const std::size_t available = received - offset;
    // Adds up each header 2 and record met, which is the span the checksum covers. Two fax entries
    // make 6 + 2 * 90 = 186, leaving out header 1 and the 4 padding bytes at the end.
    std::size_t walked = 0;
    std::unique_ptr<PAB::Header1> header1;
    try {
        header1 = std::make_unique<PAB::Header1>(block, available);
        for (PAB::Header2Iterator header2(*header1, block, available); !header2.IsEnd();
             header2.Next()) {
            walked += PAB::Header2::kPackedSize;
            for (PAB::InfoIterator info(header2); !info.IsEnd(); info.Next()) {
                // The size has to be read before Release() gives the record away.
                walked += info->GetPackedSize();
                list.insert(info.Release().release());
            }
        }
    } catch (const PAB::MalformedBlock&) {
        // The records before the one that ran past the reply stay with the caller.
        throw TransportError(kResultInternalError);
    }
    // Version-0 blocks have no checksum field.
    if (header1->CheckSum == 0 || header1->Version == 0) return;
    const std::uint32_t sum = PAB::CalcCheckSum(block + header1->GetPackedSize(), walked);
    if (sum == header1->CheckSumData) return;
    LSTK_LOG(kLogAccessor,
             "### CheckSum Error:\n CheckSum from Device = 0x%08x (flag=0x%02x)\n CheckSum "
             "calculated  = 0x%08x\n",
             header1->CheckSumData, header1->CheckSum, sum);
    throw AccessorError(kResultChecksumError, "Accessor::GetPAB() - CheckSum Error.");
}

void Accessor::GetPABDataEntry(PAB::SecurityCheck securityCheck, std::uint16_t password,
                               std::uint8_t infoID, std::uint16_t startNo, std::uint16_t number,
                               PAB::Info::list& list) {
    GetPAB(securityCheck, password, PAB::kInfoEntries, infoID, startNo, number, list);
}

void Accessor::GetPABSpecInfo(PAB::SecurityCheck securityCheck, std::uint16_t password,
                              std::uint8_t infoID, int& maxEntry, int& currentEntry) {
    PAB::Info::list list;
    GetPAB(securityCheck, password, PAB::kInfoBook, infoID, 0, 0, list);
    // The cast below relies on this check of the record's kind. Both outputs are written after it,
    // so on failure they keep the caller's values.
    if (list.size() == 0 || list[0]->GetInfoID() != PAB::Info::kBookInfoID) {
        throw TransportError(kResultInternalError);
    }
    const auto& book = static_cast<const PAB::BookInfo&>(*list[0]);
    maxEntry = book.MaxEntry;
    currentEntry = book.CurrentEntry;
}

void Accessor::SetPAB(PAB::Request& request) {
    const std::size_t size = FramedSize(request.GetPackedSize(), IsPlov());
    WipedBuffer buffer(size);
    const std::uint32_t length = Frame(request, IsPlov(), buffer);
    SetPAB(buffer.bytes.data(), length);
}

void Accessor::SetPABDataEntry(PAB::SecurityCheck securityCheck, std::uint16_t password,
                               const PAB::Info::list& list) {
    PAB::Request request(securityCheck, password);
    for (std::size_t i = 0; i < list.size(); ++i) request.insert(list[i]);
    SetPAB(request);
}

void Accessor::DeletePABDataEntry(PAB::SecurityCheck securityCheck, std::uint16_t password,
                                  std::uint8_t infoID, const PAB::IDList& idList) {
    DeleteAndSetPABDataEntry(securityCheck, password, infoID, idList, PAB::Info::list());
}

// Deletions are filed before the new records, so their block comes first in the request. With no
// ids and no records, header 1 still goes out alone.
void Accessor::DeleteAndSetPABDataEntry(PAB::SecurityCheck securityCheck, std::uint16_t password,
                                        std::uint8_t infoID, const PAB::IDList& idList,
                                        const PAB::Info::list& list) {
    PAB::Request request(securityCheck, password);
    PAB::Info::list deletions;
    for (const std::uint16_t id : idList) {
        // The same pointer goes into the local list and into the request; the list stays in scope
        // until SetPAB has packed and sent the request.
        auto* deletion = new PAB::DeleteInfo(id);
        deletions.insert(deletion);
        request.insert(infoID, deletion);
    }
    for (std::size_t i = 0; i < list.size(); ++i) request.insert(list[i]);
    SetPAB(request);
}

}  // namespace Scanner
