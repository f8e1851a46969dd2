// The command bodies built from records (window, mode pages) and the replies decoded into them.
#include <cstring>

#include "Listernak/DeviceAccess/PABBytes.h"
#include "Listernak/DeviceAccess/Transport.h"

namespace Scanner {

namespace {

using PAB::Pack;
using PAB::Scaler;

std::uint16_t Get16(const std::uint8_t* data, std::size_t offset) {
    return Scaler<std::uint16_t>(data, offset);
}
std::uint32_t Get32(const std::uint8_t* data, std::size_t offset) {
    return Scaler<std::uint32_t>(data, offset);
}

// Pack returns the position after the bytes it wrote, so the innermost call runs first and the
// four values land in order: left, top, width, length, 16 bytes in all.
void PackArea(std::uint8_t* out, const AreaClass& area) {
    Pack(Pack(Pack(Pack(out, area.left), area.top), area.width), area.length);
}
AreaClass AreaAt(const std::uint8_t* data, std::size_t offset) {
    return {Get32(data, offset), Get32(data, offset + 4), Get32(data, offset + 8),
            Get32(data, offset + 12)};
}
PointClass PointAt(const std::uint8_t* data, std::size_t offset) {
    return {Get16(data, offset), Get16(data, offset + 2)};
}

// A copy of at most size bytes, terminated.
template <std::size_t N>
void CopyTerminated(char (&out)[N], const std::uint8_t* data, std::size_t size) {
    // One element of the array is kept back for the terminator, so a field longer than the array
    // is cut.
    const std::size_t count = std::min(size, N - 1);
    std::memcpy(out, data, count);
    out[count] = '\0';
}

void PackWindow(std::uint8_t* out, const WindowData& w) {
    // Clears the gaps at bytes 0-1, 6-7 and 30-31, which no field fills; the buffer still holds
    // the previous command's bytes.
    std::memset(out, 0, 48);
    Pack(Pack(out + 2, w.resolution.x), w.resolution.y);
    PackArea(out + 8, w.transferArea);
    out[24] = w.brightness;
    out[25] = w.threshold;
    out[26] = w.imageComposition;
    out[27] = w.bitsPerPixel;
    // From the top: reverse in bit 7, background removal in bits 6-5, segmentation in bit 3,
    // padding in bits 2-0. Reverse 1, removal 2 and padding 3 give 0x80 | 0x40 | 3 = 0xC3. The
    // masks keep an oversized value out of its neighbours, at the price of its high bits.
    out[28] =
        static_cast<std::uint8_t>((w.reverseImageFormat & 1) << 7 | (w.backgroundRemoval & 3) << 5 |
                                  (w.segmentation & 1) << 3 | (w.paddingType & 7));
    out[29] = static_cast<std::uint8_t>((w.edgeEmphasis & 3) << 6 | (w.lightColour & 3) << 4 |
                                        (w.transferFormat & 3));
    PackArea(out + 32, w.imageArea);
}

// The inverse of PackWindow, so a change to one layout needs the same change in the other. Byte 28
// = 0xC3 comes back as reverse 1, background removal (0xC3 >> 5) & 3 = 2 and padding 3.
void UnpackWindow(const std::uint8_t* data, WindowData& w) {
    w.resolution = PointAt(data, 2);
    w.transferArea = AreaAt(data, 8);
    w.brightness = data[24];
    w.threshold = data[25];
    w.imageComposition = data[26];
    w.bitsPerPixel = data[27];
    w.reverseImageFormat = data[28] >> 7;
    w.backgroundRemoval = (data[28] >> 5) & 3;
    w.segmentation = (data[28] >> 3) & 1;
    w.paddingType = data[28] & 7;
    w.edgeEmphasis = data[29] >> 6;
    w.lightColour = (data[29] >> 4) & 3;
    w.transferFormat = data[29] & 3;
    w.imageArea = AreaAt(data, 32);
}

// Offsets count from the page's contents, after its 2-byte header. The last byte read is 52,
// inside the 54 that PageLength gives for code 0x20, and the caller has to make sure that many are
// there. A byte 3 of 0xB5 means both sides, feeder type 3 and stack size 5.
void UnpackSubDevicePage(const std::uint8_t* d, SubDevicePage& p) {
    p.sMode = d[0] >> 6;
    p.sReady = (d[0] & 0x20) != 0;
    p.sType = d[0] & 3;
    p.trayType = d[2] >> 6;
    p.bothSides = (d[3] & 0x80) != 0;
    p.feederType = (d[3] >> 4) & 7;
    p.paperStackSize = d[3] & 0x0F;
    p.boundaryType = d[4];
    p.boundary = d[5];
    p.maxScanWidth = Get32(d, 6);
    p.maxScanLength = Get32(d, 10);
    p.maxFeederScanWidth = Get32(d, 14);
    p.maxFeederScanLength = Get32(d, 18);
    p.baseResolution = PointAt(d, 22);
    p.maxResolution = PointAt(d, 26);
    p.minResolution = PointAt(d, 30);
    for (std::size_t i = 0; i < 4; ++i) p.imageLoss[i] = Get16(d, 34 + 2 * i);
    p.lineGap = d[42];
    // Byte 43, between the first line gap and this table, is skipped.
    for (std::size_t i = 0; i < 4; ++i) p.feederImageLoss[i] = Get16(d, 44 + 2 * i);
    p.feederLineGap = d[52];
}

// Reads 22 of the page's 32 bytes. The page arrives without a page header, so d is the start of
// the reply data itself.
void UnpackScanSettingPage(const std::uint8_t* d, EventScanSettingPage& p) {
    p.fileFormat = Get16(d, 0);
    p.fileCompression = d[2];
    p.documentSize = d[3];
    p.resolution = PointAt(d, 4);
    p.sMode = (d[8] & 0x80) != 0;
    p.bothSides = (d[8] & 0x20) != 0;
    p.originalBinding = d[8] & 3;
    p.contrast = d[9];
    p.brightness = d[10];
    p.threshold = d[11];
    p.imageComposition = d[12];
    p.bitsPerPixel = d[13];
    p.reverseImageFormat = (d[14] & 0x80) != 0;
    p.backgroundRemoval = (d[14] >> 5) & 3;
    p.edgeEmphasis = d[15] >> 6;
    p.transferFormat = d[15] & 3;
    p.frameRemovalUnit = d[16] >> 6;
    p.innerFrameRemovalUnit = (d[16] >> 4) & 3;
    p.frameVerticalRemoval = d[17];
    p.frameHorizontalRemoval = d[18];
    p.innerFrameRemoval = d[19];
    p.extra = Get16(d, 20);
}

void UnpackScanSettingExtendedPage(const std::uint8_t* d, EventScanSettingExtendedPage& p) {
    p.fileNameType = d[0];
    p.folderCreation = d[1];
    // The text has 34 bytes and need not end in a zero, so the terminator is added here.
    CopyTerminated(p.text, d + 4, 34);
}

}  // namespace

// The 0 for an unknown code also serves as a stop sign: UnpackModePages ends its walk on it, since
// it could not find the next page.
std::uint8_t Transport::PageLength(std::uint8_t code) {
    switch (code) {
        case 3:
            return 6;
        case 0x20:
            return 54;
        case 0x21:
            return 32;
        case 0x22:
            return 96;
        default:
            return 0;
    }
}

bool Transport::SetWindow(const WindowData& window) {
    // This check comes before the buffer is touched, because a command still running may be using
    // it.
    if (!BeginCommand(false)) return false;
    PackWindow(CommandBuffer(), window);
    // Noted before the command runs, so it stays even if the command then fails. On a plov
    // transport ReadBlockHeader answers with this value as the compression.
    lastComposition_ = window.imageComposition;
    return ExecuteCommand(kSetWindow, CommandBuffer(), 48, nullptr, 0);
}

bool Transport::ModeSelect(const ModePageData& page) {
    if (!BeginCommand(false)) return false;
    const std::uint8_t length = PageLength(page.pageCode);
    std::uint8_t* body = CommandBuffer();
    // Fields not set below go out as zero. The longest page, 2 + 96 bytes, fits the 280-byte
    // buffer.
    std::memset(body, 0, 2u + length);
    body[0] = page.pageCode & 0x3F;
    body[1] = length;
    if (page.pageCode == 3) {
        // The page code alone picks the cast, so it must match the record's real type.
        const auto& unit = static_cast<const MesurementUnitPage&>(page);
        body[2] = unit.basicMesurementUnit;
        // The divisor sits at byte 2 of the page contents, hence 4 in the body; 600 is sent as 02
        // 58.
        Pack(body + 4, unit.divisor);
    } else if (page.pageCode == 0x20) {
        const auto& sub = static_cast<const SubDevicePage&>(page);
        body[2] = static_cast<std::uint8_t>((sub.sMode & 3) << 6);
        // Body byte 5 is content byte 3, where UnpackSubDevicePage reads the same bit.
        body[5] = sub.bothSides ? 0x80 : 0;
    }
    return ExecuteCommand(kModeSelect, body, 2u + length, nullptr, 0);
}

void Transport::UnpackReply(std::uint8_t opcode) {
    const std::uint8_t* data = CommandBuffer();
    // Mode sense goes on without a reply record because its destinations are in replyPages_.
    if (replyRecord_ == nullptr && opcode != kModeSense) return;
    switch (opcode) {
        case kInquiry: {
            auto& inquiry = *static_cast<InquiryData*>(replyRecord_);
            inquiry.peripheralDeviceType = data[0] & 0x1F;
            CopyTerminated(inquiry.vendorID, data + 8, 8);
            CopyTerminated(inquiry.productID, data + 16, 16);
            CopyTerminated(inquiry.productRevision, data + 32, 12);
            break;
        }
        case kGetWindow:
            UnpackWindow(data, *static_cast<WindowData*>(replyRecord_));
            break;
        case kReadBlockHeader: {
            auto& header = *static_cast<BlockHeaderData*>(replyRecord_);
            header.compression = data[0];
            header.originalSize = Get32(data, 4);
            header.compressedSize = Get32(data, 8);
            break;
        }
        case kGetEvent: {
            auto& event = *static_cast<EventData*>(replyRecord_);
            // The event occupies the second half of an 8-byte packet: 07 00 12 34 from byte 4
            // gives code 7 and value 0x1234.
            event.code = data[4];
            event.value = Get16(data, 6);
            break;
        }
        case kModeSense:
            // Pages 0x21 and 0x22 come as bare contents with no code and length in front, so the
            // page walk could not recognise them.
            if (page21Requested_ || page22Requested_) {
                UnpackEventScanSettingPage();
            } else {
                UnpackModePages();
            }
            break;
        default:
            break;
    }
}

void Transport::UnpackEventScanSettingPage() {
    ModePageData* page = replyPages_[0];
    if (page == nullptr) return;
    const std::uint32_t needed = PageLength(page->pageCode);
    // A short reply leaves the record as it was and raises no error, so the caller sees its
    // earlier values.
    if (GetActCount() < needed || needed > kCommandBufferSize) return;
    if (page->pageCode == 0x21) {
        UnpackScanSettingPage(CommandBuffer(), *static_cast<EventScanSettingPage*>(page));
    } else if (page->pageCode == 0x22) {
        UnpackScanSettingExtendedPage(CommandBuffer(),
                                      *static_cast<EventScanSettingExtendedPage*>(page));
    }
}

// Walks the pages in the reply and fills the record that asked for each code. An 8-byte unit page
// and a 56-byte sub-device page move the offset from 0 to 8 to 64.
void Transport::UnpackModePages() {
    const std::uint8_t* data = CommandBuffer();
    const std::size_t end = std::min<std::size_t>(GetActCount(), kCommandBufferSize);
    std::size_t offset = 0;
    while (offset < end) {
        const std::uint8_t code = data[offset] & 0x3F;
        // The step comes from the table of known lengths, not from the length byte in the page
        // header.
        const std::size_t length = PageLength(code);
        // A page that is unknown or runs past the reply ends the walk.
        if (length == 0 || offset + 2 + length > end) break;
        const std::uint8_t* page = data + offset + 2;
        for (ModePageData* record : replyPages_) {
            if (record == nullptr) break;
            // The first record with this code takes the page; a second one with the same code
            // would stay unfilled.
            if (record->pageCode != code) continue;
            if (code == 3) {
                auto& unit = *static_cast<MesurementUnitPage*>(record);
                unit.basicMesurementUnit = page[0];
                unit.divisor = Get16(page, 2);
            } else if (code == 0x20) {
                UnpackSubDevicePage(page, *static_cast<SubDevicePage*>(record));
            }
            break;
        }
        // A page nobody asked for is stepped over like the others.
        offset += 2 + length;
    }
}

}  // namespace Scanner
