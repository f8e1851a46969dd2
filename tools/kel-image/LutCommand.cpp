// lut IN.pnm OUT --table FILE --bits B --type u_integer|s_integer|floating --channels C
//     [--color TYPE]: the image through one shared table (C = 1) or one table per channel.
// FILE holds the C tables one after the other, entries in host order.

#include <iostream>
#include <string>

#include "kel/src/core/lut/public/kel_lut.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

// Compares with each type's own name(), so the spellings accepted for --type are the library's;
// null for another name.
const kel::KEL_DataType* data_type_named(const std::string& name) {
    for (const kel::KEL_DataType* type :
         {kel::KEL_DataType::u_integer_id, kel::KEL_DataType::s_integer_id,
          kel::KEL_DataType::floating_id}) {
        if (name == type->name()) {
            return type;
        }
    }
    return nullptr;
}

bool usage_error(const char* why) {
    std::cerr << "kel-image lut: " << why << "\n";
    return false;
}

// The record from --table, --bits, --type and --channels; entries follow from the file size.
bool read_table(const CommandArgs& args, kel::KEL_LutData& lut) {
    unsigned long long bits = 0, channels = 0;
    const auto type = args.options.find("type");
    const auto file = args.options.find("table");
    if (!args.number("bits", bits) || !args.number("channels", channels)) {
        return false;
    }
    // The iterator is checked against end() first, since type->second exists only for an option
    // that was given.
    if (type == args.options.end() || data_type_named(type->second) == nullptr) {
        return usage_error("--type must be u_integer, s_integer or floating");
    }
    if (file == args.options.end()) {
        return usage_error("missing --table");
    }
    // Refusing zero channels keeps per_entry above 0 for the modulo and the division below, and
    // the upper limit makes the count fit the record's 16-bit field.
    if ((bits != 8 && bits != 16 && bits != 32 && bits != 64) || channels == 0 ||
        channels > 0xFFFF) {
        return usage_error("--bits must be 8, 16, 32 or 64 and --channels 1 to 65535");
    }
    std::vector<std::uint8_t> bytes;
    if (!read_file(file->second, bytes)) {
        return false;
    }
    // Bytes one entry takes across all channels: 16 bits and 3 channels give 16 / 8 * 3 = 6, so a
    // table file of 1536 bytes holds 256 entries.
    const std::uint64_t per_entry = bits / 8 * channels;
    // value() takes a 32-bit length.
    if (bytes.empty() || bytes.size() % per_entry != 0 || bytes.size() > 0xFFFFFFFFu) {
        return usage_error("the table file must hold whole entries for every channel, below 4 GiB");
    }
    lut.bits = static_cast<std::uint16_t>(bits);
    lut.channels = static_cast<std::uint16_t>(channels);
    lut.entries = static_cast<std::uint32_t>(bytes.size() / per_entry);
    lut.data_type = data_type_named(type->second);
    return lut.value(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

int lut(const CommandArgs& args) {
    const kel::KEL_ColorType* color = nullptr;
    if (!color_option(args, color)) {
        return 1;
    }
    Image in;
    if (!read_pnm(args.in, in)) {
        return 1;
    }
    Chain chain;
    kel::KEL_LutData table(chain.job());
    const bool read = read_table(args, table);
    // A false result with the job still at success is a refusal made outside the library, so the
    // command stops here. When the job holds an error, the run goes on with last null to collect()
    // and its failure branch.
    if (!read && chain.job().status().ext_code() == kel::KEL_SUCCESS) {
        return 1;
    }
    kel::KEL_Engine* last = read ? chain.source(in) : nullptr;
    if (last != nullptr) {
        last = kel::KEL_Lut(chain.job()).engine(last, table, color);
    }
    // The length is tested first: for a name under four characters, size() - 4 would wrap and
    // compare() would throw.
    const bool raw_out =
        args.out.size() >= 4 && args.out.compare(args.out.size() - 4, 4, ".raw") == 0;
    // Decided on the header of the chain's last engine, before write_image() is reached, so a
    // refused name leaves OUT untouched.
    if (last != nullptr && last->header()->data_type() != kel::KEL_DataType::u_integer_id &&
        !raw_out) {
        usage_error("signed or floating samples go to OUT.raw");
        return 1;
    }
    Image out;
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    return write_image(args.out, out) ? finish(chain) : 1;
}

const CommandRegistration registration(
    "lut",
    "IN.pnm OUT --table FILE --bits B --type u_integer|s_integer|floating --channels C "
    "[--color TYPE]",
    &lut);

}  // namespace

}  // namespace kel_image
