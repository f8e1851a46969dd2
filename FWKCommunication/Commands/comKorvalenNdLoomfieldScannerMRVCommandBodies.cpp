/*
 * Writes command values at fixed offsets of zeroed byte arrays and reads the sizes back out of a
 * block header reply. Multi-byte numbers go through the big-endian writers, and texts through one
 * bounded copy helper. Bytes that no setter or constructor touches go out as zero, which also ends
 * the texts. The setters in this part assign their bytes, so they can be called in any order.
 */
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVCommandBodies.h"

#include <algorithm>
#include <cstring>

#include "FWKCommunication/Commands/MRVBigEndianWriter.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"

using mrv_commands::putBig16;
using mrv_commands::putBig32;

namespace {

// Does not clear the field first: writing "ABC" and then "X" leaves "XBC". Set each text once per
// object.
void copyText(std::uint8_t* field, std::size_t fieldSize, const char* text) {
    if (text == nullptr) return;
    // The parameter arrays are not guaranteed to be terminated: never read past the field.
    const std::size_t length = strnlen(text, fieldSize);
    std::memcpy(field, text, length);
}

}  // namespace

void comKorvalenNdLoomfieldScannerMRVReserveUnit::requestType(std::uint8_t value) {
    // Replaces the whole byte: 1 becomes 0x10, and 0x12 becomes 0x20.
    body[0] = static_cast<std::uint8_t>(value << 4);
}

void comKorvalenNdLoomfieldScannerMRVReserveUnit::codeSet(const char* text) {
    // Fields start 34 bytes apart (4, 38, 72, 106) but take at most 32, so even a full text is
    // followed by two zero bytes.
    copyText(&body[4], 32, text);
}

void comKorvalenNdLoomfieldScannerMRVReserveUnit::hostName(const char* text) {
    copyText(&body[38], 32, text);
}

void comKorvalenNdLoomfieldScannerMRVReserveUnit::userName(const char* text) {
    copyText(&body[72], 32, text);
}

void comKorvalenNdLoomfieldScannerMRVReserveUnit::groupName(const char* text) {
    copyText(&body[106], 32, text);
}

void comKorvalenNdLoomfieldScannerMRVReserveUnit::password(const char* text) {
    // Ends at byte 266 at the latest, leaving the last five bytes of the body zero.
    copyText(&body[140], 127, text);
}

comKorvalenNdLoomfieldScannerMRVModeSelectMeasureUnitPage::
    comKorvalenNdLoomfieldScannerMRVModeSelectMeasureUnitPage() {
    body[0] = 0x03;
    // Counts the bytes after this one: 8 in total less the first two.
    body[1] = 6;
}

void comKorvalenNdLoomfieldScannerMRVModeSelectMeasureUnitPage::measureUnitDivisor(
    std::uint16_t value) {
    // 1200 is 0x04B0, so byte 4 gets 0x04 and byte 5 gets 0xB0.
    putBig16(&body[4], value);
}

comKorvalenNdLoomfieldScannerMRVModeSelectSubDevicesPage::
    comKorvalenNdLoomfieldScannerMRVModeSelectSubDevicesPage() {
    body[0] = 0x20;
    body[1] = 0x26;
}

comKorvalenNdLoomfieldScannerMRVSetWindow::comKorvalenNdLoomfieldScannerMRVSetWindow() {
    // A starting value that bitsPerPixel replaces outright.
    body[27] = 8;
    // Setters for this byte add bits to the preset and cannot clear any of it.
    body[29] = 0x31;
}

void comKorvalenNdLoomfieldScannerMRVSetWindow::resolution_andParam(std::uint16_t x,
                                                                    std::uint16_t y) {
    putBig16(&body[2], x);
    putBig16(&body[4], y);
}

void comKorvalenNdLoomfieldScannerMRVSetWindow::transferAreaOrigin_andParam(std::uint32_t x,
                                                                            std::uint32_t y) {
    putBig32(&body[8], x);
    putBig32(&body[12], y);
}

void comKorvalenNdLoomfieldScannerMRVSetWindow::transferAreaWindowSize_andParam(
    std::uint32_t width, std::uint32_t length) {
    putBig32(&body[16], width);
    putBig32(&body[20], length);
}

void comKorvalenNdLoomfieldScannerMRVSetWindow::transferArea_andParam_andParam2_andParam3(
    std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t length) {
    // Together the two calls fill bytes 8 to 23 without a gap.
    transferAreaOrigin_andParam(x, y);
    transferAreaWindowSize_andParam(width, length);
}

void comKorvalenNdLoomfieldScannerMRVSetWindow::imageAreaOrigin_andParam(std::uint32_t x,
                                                                         std::uint32_t y) {
    putBig32(&body[32], x);
    putBig32(&body[36], y);
}

void comKorvalenNdLoomfieldScannerMRVSetWindow::imageAreaWindowSize_andParam(std::uint32_t width,
                                                                             std::uint32_t length) {
    putBig32(&body[40], width);
    putBig32(&body[44], length);
}

void comKorvalenNdLoomfieldScannerMRVSetWindow::imageArea_andParam_andParam2_andParam3(
    std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t length) {
    // Fills bytes 32 to 47, exactly up to the end of the 48-byte body.
    imageAreaOrigin_andParam(x, y);
    imageAreaWindowSize_andParam(width, length);
}

comKorvalenNdLoomfieldScannerMRVReadBlockHeaderBody::
    comKorvalenNdLoomfieldScannerMRVReadBlockHeaderBody(std::span<const std::uint8_t> replyBody) {
    // The smaller of the two lengths keeps the copy inside both buffers. A 4-byte reply fills only
    // bytes 0 to 3, so both sizes then read as 0, with no error raised.
    std::copy_n(replyBody.begin(), std::min<std::size_t>(replyBody.size(), kSize), body.begin());
}

std::uint32_t comKorvalenNdLoomfieldScannerMRVReadBlockHeaderBody::getOriginalImageSize() const {
    // Bytes 4 to 7: 00 01 00 00 gives 65536.
    return comKorvalenNdLoomfieldScannerMRVUtility::GetBigLong(std::span(body).subspan(4, 4));
}

std::uint32_t comKorvalenNdLoomfieldScannerMRVReadBlockHeaderBody::getCompressedImageSize() const {
    return comKorvalenNdLoomfieldScannerMRVUtility::GetBigLong(std::span(body).subspan(8, 4));
}
