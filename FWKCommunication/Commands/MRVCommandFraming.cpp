/*
 * Joins a header and a body into one contiguous block. The encrypted flag and the body length go
 * into the header only; the body bytes are appended unchanged, and an empty body yields just the
 * header.
 */
#include "FWKCommunication/Commands/MRVCommandFraming.h"

#include <algorithm>

#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVPSCHeader.h"

namespace mrv_commands {

std::vector<std::uint8_t> frameBlock(std::uint8_t clientID, std::uint8_t opcode, bool encrypted,
                                     std::span<const std::uint8_t> body) {
    const comKorvalenNdLoomfieldScannerMRVPSCHeader header(clientID, opcode, encrypted,
                                                           static_cast<std::uint32_t>(body.size()));
    std::vector<std::uint8_t> block;
    // Sets capacity, not size: a 272-byte body reserves 1000 bytes, a 5000-byte body 5008.
    block.reserve(std::max<std::size_t>(1000, header.getDatalength() + body.size()));
    block.insert(block.end(), header.headerData(), header.headerData() + header.getDatalength());
    block.insert(block.end(), body.begin(), body.end());
    return block;
}

}  // namespace mrv_commands
