// lzw-decode IN OUT.pnm --width W --height H [--channels C] [--bits 8|1] [--lsb] [--gif]
//     [--predictor] [--strips N1,N2,... --rows-per-strip R]: TIFF LZW data (codes most
// significant bit first unless --lsb) or, with --gif, GIF sub-blocks of 8-bit indices,
// decoded as the TIFF reader decodes a strip; --predictor undoes the horizontal differences.

#include <iostream>
#include <sstream>

#include "kel/src/core/lzw/testing/kel_lzwtesting.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

// "N1,N2,..." as strip byte counts; false with a message.
bool strip_counts(const std::string& text, kel::KEL_Vector<unsigned int>& counts) {
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        std::size_t used = 0;
        unsigned long value = 0;
        try {
            value = std::stoul(item, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != item.size() || value > 0xFFFFFFFFul ||
            !counts.push_back(static_cast<unsigned int>(value))) {
            std::cerr << "kel-image: --strips wants byte counts like 120,98,77\n";
            return false;
        }
    }
    return true;
}

int lzw_decode(const CommandArgs& args) {
    CommandArgs sized = args;
    sized.options.emplace("bits", "8");
    sized.options.emplace("channels", "1");
    unsigned long long rows_per_strip = 0;
    if (args.has("rows-per-strip") && !args.number("rows-per-strip", rows_per_strip)) {
        return 2;
    }
    std::vector<std::uint8_t> coded;
    if (!read_file(args.in, coded)) {
        return 1;
    }
    Chain chain;
    kel::KEL_Header header(chain.job());
    if (!header_from_options(sized, header)) {
        return 2;
    }
    if (header.bits != 8 && !(header.bits == 1 && header.channels == 1)) {
        std::cerr << "kel-image: lzw-decode takes 8-bit samples or 1-bit single-channel data\n";
        return 2;
    }
    kel::KEL_Vector<unsigned int> counts(chain.job());
    const auto strips = args.options.find("strips");
    if (strips != args.options.end() && !strip_counts(strips->second, counts)) {
        return 2;
    }
    const kel::KEL_DecodeLZWOption option(
        chain.job(), 8, !args.has("gif"),
        args.has("lsb") ? kel::KEL_Endian::little : kel::KEL_Endian::big, args.has("predictor"),
        static_cast<std::uint32_t>(rows_per_strip), &counts);
    kel::KEL_Engine* last =
        kel::lzw_testing::decode_lzw(chain.job(), coded.data(), coded.size(), header, option);
    Image out;
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    return write_image(args.out, out) ? finish(chain) : 1;
}

const CommandRegistration registration(
    "lzw-decode",
    "IN OUT.pnm --width W --height H [--channels C] [--bits 8|1] [--lsb] [--gif] [--predictor] "
    "[--strips N1,N2,... --rows-per-strip R]",
    &lzw_decode);

}  // namespace

}  // namespace kel_image
