// convert IN.pnm OUT --type u_integer|s_integer|floating --bits B --scale S --offset O: every
// sample x becomes x * S + O in B-bit samples of the type, clamped and rounded, by the
// cheapest route of the data-type conversion.
// endian IN.pnm OUT.raw --order N: the samples with their bytes in order N (1 is the host
// order, any other value reverses each 16-, 32- or 64-bit sample).
// Signed and floating results, and byte-swapped rows, go to OUT.raw.

#include <cstdlib>
#include <iostream>
#include <string>

#include "kel/src/core/convertdatatype/public/kel_convertdatatype.h"
#include "kel/src/core/convertendian/public/kel_convertendian.h"
#include "tools/kel-image/CodedIO.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

bool is_raw_path(const std::string& path) {
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".raw") == 0;
}

// The option as a number of any form strtod reads; false with a message.
bool real_option(const CommandArgs& args, const std::string& name, double& value) {
    const auto it = args.options.find(name);
    if (it == args.options.end()) {
        std::cerr << "kel-image: missing --" << name << "\n";
        return false;
    }
    char* end = nullptr;
    value = std::strtod(it->second.c_str(), &end);
    if (it->second.empty() || *end != '\0') {
        std::cerr << "kel-image: --" << name << " wants a number, not '" << it->second << "'\n";
        return false;
    }
    return true;
}

const kel::KEL_DataType* type_named(const std::string& name) {
    return name == "u_integer"   ? kel::KEL_DataType::u_integer_id
           : name == "s_integer" ? kel::KEL_DataType::s_integer_id
           : name == "floating"  ? kel::KEL_DataType::floating_id
                                 : nullptr;
}

struct ConvertRequest {
    const kel::KEL_DataType* type = nullptr;
    unsigned short bits = 0;
    double scale = 1;
    double offset = 0;
};

bool parse_convert(const CommandArgs& args, ConvertRequest& request) {
    unsigned long long bits = 0;
    const auto type = args.options.find("type");
    if (!args.number("bits", bits) || !real_option(args, "scale", request.scale) ||
        !real_option(args, "offset", request.offset)) {
        return false;
    }
    request.type = type != args.options.end() ? type_named(type->second) : nullptr;
    if (request.type == nullptr || bits > 0xFFFF) {
        std::cerr << "kel-image: --type u_integer|s_integer|floating and --bits B\n";
        return false;
    }
    request.bits = static_cast<unsigned short>(bits);
    const bool pnm_samples =
        request.type == kel::KEL_DataType::u_integer_id && (bits == 1 || bits == 8 || bits == 16);
    if (!pnm_samples && !is_raw_path(args.out)) {
        std::cerr << "kel-image: signed, floating and 32-bit samples go to OUT.raw\n";
        return false;
    }
    return true;
}

// The request of this run, for the appending functions of transform_image.
ConvertRequest convert_request;
kel::KEL_Endian::EndianType endian_request = kel::KEL_Endian::little;

int convert(const CommandArgs& args) {
    if (!parse_convert(args, convert_request)) {
        return 2;
    }
    return transform_image(args, [](kel::KEL_Manager& job, kel::KEL_Engine* previous) {
        const ConvertRequest& r = convert_request;
        return kel::KEL_ConvertDataType(job).engine(previous, r.type, r.bits, r.scale, r.offset);
    });
}

int endian(const CommandArgs& args) {
    unsigned long long order = 0;
    if (!args.number("order", order) || order > 0x7FFFFFFF) {
        return 2;
    }
    if (!is_raw_path(args.out)) {
        std::cerr << "kel-image: byte-swapped rows go to OUT.raw\n";
        return 2;
    }
    endian_request = static_cast<kel::KEL_Endian::EndianType>(order);
    return transform_image(args, [](kel::KEL_Manager& job, kel::KEL_Engine* previous) {
        return kel::KEL_ConvertEndian(job).engine(previous, endian_request);
    });
}

const CommandRegistration convert_registration(
    "convert", "IN.pnm OUT --type u_integer|s_integer|floating --bits B --scale S --offset O",
    &convert);
const CommandRegistration endian_registration("endian", "IN.pnm OUT.raw --order N", &endian);

}  // namespace

}  // namespace kel_image
