// colormatrix IN.pnm OUT --matrix R,C:m00,m01,... [--pre a,b,c] [--post a,b,c] [--color TYPE]
//     [--fixed]: out = M (s + pre) + post for every pixel, M given row by row.

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kel/src/core/colormatrix/public/kel_colormatrix.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

// Returns false so that the parsers can print and fail in one return statement.
bool usage_error(const char* why) {
    std::cerr << "kel-image colormatrix: " << why << "\n";
    return false;
}

// Comma-separated decimal numbers.
bool parse_numbers(const std::string& text, std::vector<double>& values) {
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        // strtod() sets errno on a range error but does not clear it on success, so an old value
        // would reject a good number. With it cleared, 1e999 is refused.
        errno = 0;
        const double v = std::strtod(item.c_str(), &end);
        // end must reach the terminator, so 3x is refused; an empty item, as in 1,,2, is caught by
        // the first test.
        if (item.empty() || *end != '\0' || errno != 0) {
            return false;
        }
        values.push_back(v);
    }
    return !values.empty();
}

// "R,C:m00,m01,..." with exactly R x C elements.
bool parse_matrix(const std::string& text, kel::KEL_Matrix<double>& matrix) {
    const std::size_t colon = text.find(':');
    std::vector<double> shape, elements;
    // The order matters: the colon is known to exist before either substring is cut, and shape has
    // two entries before they are read below.
    if (colon == text.npos || !parse_numbers(text.substr(0, colon), shape) || shape.size() != 2 ||
        !parse_numbers(text.substr(colon + 1), elements)) {
        return usage_error("--matrix takes R,C:m00,m01,...");
    }
    const double rows = shape[0], columns = shape[1];
    // The range tests precede the casts, because converting a double too large for the integer
    // type is undefined. A value of 2.5 casts to 2, differs and is refused. The largest product,
    // 65535 x 65535, is still exact in a double.
    if (rows < 1 || columns < 1 || rows > 65535 || columns > 65535 ||
        rows != static_cast<std::uint32_t>(rows) ||
        columns != static_cast<std::uint32_t>(columns) || elements.size() != rows * columns) {
        return usage_error("--matrix needs whole R and C and R x C elements");
    }
    const auto c = static_cast<std::uint32_t>(columns);
    if (!matrix.reshape(static_cast<std::uint32_t>(rows), c)) {
        return false;
    }
    for (std::size_t k = 0; k < elements.size(); ++k) {
        // The list runs row by row: with 3 columns, element 4 goes to row 4 / 3 = 1, column 4 % 3
        // = 1.
        matrix.set(static_cast<std::uint32_t>(k / c), static_cast<std::uint32_t>(k % c),
                   elements[k]);
    }
    return true;
}

// The option's numbers into offset; absent leaves given false.
bool parse_offset(const CommandArgs& args, const char* name, kel::KEL_Vector<double>& offset,
                  bool& given) {
    const auto it = args.options.find(name);
    // Kept apart from the vector so that colormatrix() can pass a null pointer for an offset that
    // was not given.
    given = it != args.options.end();
    if (!given) {
        return true;
    }
    std::vector<double> values;
    if (!parse_numbers(it->second, values)) {
        return usage_error("offsets take comma-separated numbers");
    }
    for (double v : values) {
        if (!offset.push_back(v)) {
            return false;
        }
    }
    return true;
}

int colormatrix(const CommandArgs& args) {
    // Comes first because the matrix and both vectors are built on its job and must be destroyed
    // before it.
    Chain chain;
    kel::KEL_Matrix<double> matrix(chain.job());
    kel::KEL_Vector<double> pre(chain.job()), post(chain.job());
    bool has_pre = false, has_post = false;
    const auto m = args.options.find("matrix");
    if (m == args.options.end()) {
        usage_error("missing --matrix");
        return 1;
    }
    // Parsing stops at the first bad option, and all options are checked before the image is read.
    if (!parse_matrix(m->second, matrix) || !parse_offset(args, "pre", pre, has_pre) ||
        !parse_offset(args, "post", post, has_post)) {
        return 1;
    }
    const kel::KEL_ColorType* color = nullptr;
    if (!color_option(args, color)) {
        return 1;
    }
    Image in;
    if (!read_pnm(args.in, in)) {
        return 1;
    }
    kel::KEL_Engine* last = chain.source(in);
    if (last != nullptr) {
        // color is still null when --color is absent and is passed on as such. The matrix and
        // offsets stay in scope until collect() has run the chain.
        last = kel::KEL_ColorMatrix(chain.job())
                   .engine(last, matrix, has_pre ? &pre : nullptr, has_post ? &post : nullptr,
                           color, args.has("fixed"));
    }
    Image out;
    // Also covers a null engine from the source or the matrix operation, so both end in fail().
    if (!chain.collect(last, out)) {
        return chain.fail();
    }
    return write_image(args.out, out) ? finish(chain) : 1;
}

const CommandRegistration registration(
    "colormatrix",
    "IN.pnm OUT --matrix R,C:m00,m01,... [--pre a,b,c] [--post a,b,c] [--color TYPE] [--fixed]",
    &colormatrix);

}  // namespace

}  // namespace kel_image
