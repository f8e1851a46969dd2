/*
 * Keeps both address-book headers as byte arrays in their final layout, so get only has to copy
 * them. The setters write multi-byte fields big-endian at fixed offsets, and the count getters
 * read the same bytes back. Header 1 also carries the password, which is why its destructor wipes
 * the array and why scrambling happens on the copy that get returns.
 */
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVPABHeader.h"

#include <algorithm>

#include "Common/MRVSecureWipe.h"
#include "FWKCommunication/Commands/MRVBigEndianWriter.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "QTRLib/library/qtrenclib.h"

using mrv_commands::putBig16;
using mrv_commands::putBig32;

comKorvalenNdLoomfieldScannerMRVPABHeader1::comKorvalenNdLoomfieldScannerMRVPABHeader1() {
    header1[2] = 3;
}

// Delegating first keeps version 3 in place when the data has fewer than three bytes.
comKorvalenNdLoomfieldScannerMRVPABHeader1::comKorvalenNdLoomfieldScannerMRVPABHeader1(
    std::span<const std::uint8_t> data)
    : comKorvalenNdLoomfieldScannerMRVPABHeader1() {
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), kSize), header1.begin());
}

comKorvalenNdLoomfieldScannerMRVPABHeader1::~comKorvalenNdLoomfieldScannerMRVPABHeader1() {
    mfp::secureWipe(std::span(header1));
}

void comKorvalenNdLoomfieldScannerMRVPABHeader1::numberHeader2(std::uint16_t count) {
    putBig16(&header1[0], count);
}

void comKorvalenNdLoomfieldScannerMRVPABHeader1::securityCheck(std::uint8_t value) {
    // Bytes 4 and 5 are written together, so a value of 5 gives 00 05.
    header1[4] = 0;
    header1[5] = value;
}

void comKorvalenNdLoomfieldScannerMRVPABHeader1::password(std::uint32_t value) {
    putBig32(&header1[6], value);
}

void comKorvalenNdLoomfieldScannerMRVPABHeader1::checksumData(std::uint32_t value) {
    putBig32(&header1[10], value);
}

std::vector<std::uint8_t> comKorvalenNdLoomfieldScannerMRVPABHeader1::get() const {
    std::vector<std::uint8_t> out(header1.begin(), header1.end());
    if (needEncodePassword) {
        // Reads from header1 and writes into out, so a second get does not scramble twice.
        std::int32_t written = 0;
        // Only a malformed key setting fails here; the password then never leaves unscrambled.
        if (QtrEncrypt(&header1[6], 4, &out[6], &written, 4) != QTR_OK) {
            // out was filled with the plain password above, so it has to be cleared when
            // scrambling fails.
            mfp::secureWipe(&out[6], 4);
        }
    }
    return out;
}

std::uint16_t comKorvalenNdLoomfieldScannerMRVPABHeader1::getNumberOfHeader2() const {
    return comKorvalenNdLoomfieldScannerMRVUtility::GetBigShort(std::span(header1));
}

comKorvalenNdLoomfieldScannerMRVPABHeader2::comKorvalenNdLoomfieldScannerMRVPABHeader2(
    std::span<const std::uint8_t> data) {
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), kSize), header2.begin());
}

void comKorvalenNdLoomfieldScannerMRVPABHeader2::startNo(std::uint16_t value) {
    putBig16(&header2[2], value);
}

void comKorvalenNdLoomfieldScannerMRVPABHeader2::number(std::uint16_t value) {
    putBig16(&header2[4], value);
}

std::uint16_t comKorvalenNdLoomfieldScannerMRVPABHeader2::getNumberOfRecords() const {
    // The count starts at byte 4: 00 C8 there reads as 200.
    return comKorvalenNdLoomfieldScannerMRVUtility::GetBigShort(std::span(header2).subspan(4));
}
