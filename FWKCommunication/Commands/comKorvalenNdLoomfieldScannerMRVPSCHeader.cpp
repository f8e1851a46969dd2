/*
 * Fills and reads the 8-byte block header in place, with the body length held big-endian in bytes
 * 4 to 7.
 */
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVPSCHeader.h"

#include <algorithm>

#include "FWKCommunication/Commands/MRVBigEndianWriter.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"

comKorvalenNdLoomfieldScannerMRVPSCHeader::comKorvalenNdLoomfieldScannerMRVPSCHeader(
    std::uint8_t clientID, std::uint8_t opcode, bool encrypted, std::uint32_t bodyLength) {
    header[0] = clientID;
    header[1] = opcode;
    // Byte 2 is not written and keeps its zero default, as a command has no status.
    header[3] = encrypted ? 1 : 0;
    dataLength(bodyLength);
}

comKorvalenNdLoomfieldScannerMRVPSCHeader::comKorvalenNdLoomfieldScannerMRVPSCHeader(
    std::span<const std::uint8_t> data) {
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), kSize), header.begin());
}

void comKorvalenNdLoomfieldScannerMRVPSCHeader::encyptFlag(bool encrypted) {
    // ORs in bit 0 alone, so the other bits of byte 3 survive: 0x40 becomes 0x41.
    if (encrypted) header[3] |= 1;
}

std::uint32_t comKorvalenNdLoomfieldScannerMRVPSCHeader::dataLength() const {
    return comKorvalenNdLoomfieldScannerMRVUtility::GetBigLong(std::span(header).subspan(4));
}

void comKorvalenNdLoomfieldScannerMRVPSCHeader::dataLength(std::uint32_t length) {
    mrv_commands::putBig32(&header[4], length);
}
