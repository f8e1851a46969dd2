/*
 * Reads the text of a TIFF directory dump into lists of entries and compares single entries of two
 * such listings. Parsing goes line by line: a directory line opens a new list, and each entry line
 * after it joins the list opened last. Values stay text until a comparison splits them into
 * numbers, and the entry's type then decides how strict the comparison is.
 */
#include "kel/src/core/QVTIFF/testing/tiffdump_listing.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "platform/testing/ShellCommand.h"

namespace qvtiff_testing {

namespace {

// In TIFF these are RATIONAL, SRATIONAL, FLOAT and DOUBLE, whose printed digits may be rounded.
bool is_real_type(unsigned int type) { return type == 5 || type == 10 || type == 11 || type == 12; }

// A number as printed: decimal, 0x hex, real, or a fraction "n/d".
double token_value(const std::string& token) {
    const auto slash = token.find('/');
    if (slash == std::string::npos) return std::strtod(token.c_str(), nullptr);
    const double numerator = std::strtod(token.substr(0, slash).c_str(), nullptr);
    const double denominator = std::strtod(token.substr(slash + 1).c_str(), nullptr);
    // A zero denominator never reaches the division; "1/0" and "0/0" both give DBL_MAX and so
    // compare equal.
    return denominator == 0 ? DBL_MAX : numerator / denominator;
}

std::vector<double> token_values(const std::string& values) {
    std::vector<double> numbers;
    std::istringstream in(values);
    for (std::string token; in >> token;) numbers.push_back(token_value(token));
    return numbers;
}

bool close_enough(double a, double b, bool real) {
    if (!real) return a == b;
    // The tolerance is absolute up to magnitude 1 and relative above it: 300 and 300.002 match,
    // since 0.002 is below 0.003.
    return std::fabs(a - b) <= 1e-5 * std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
}

}  // namespace

std::vector<ListedDirectory> parse_listing(const std::string& text) {
    static const std::regex kDirectory(R"(^Directory \d+: offset .*$)");
    static const std::regex kEntry(
        R"(^(\S+) \((\d+|0x[0-9a-fA-F]+)\) (\S+) \((\d+)\) (\d+)<(.*)>$)");
    std::vector<ListedDirectory> directories;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_match(line, kDirectory)) {
            directories.emplace_back();
        } else if (!directories.empty() && std::regex_match(line, match, kEntry)) {
            const std::string name = match[1];
            // "ImageWidth (256) SHORT (3) 1<640>" takes its tag from the parentheses, where base 0
            // also accepts 0x; an all-digit name is itself the decimal tag.
            const bool numbered = name.find_first_not_of("0123456789") == std::string::npos;
            ListedEntry entry;
            entry.tag = static_cast<unsigned int>(
                std::stoul(numbered ? name : match[2].str(), nullptr, numbered ? 10 : 0));
            entry.type = static_cast<unsigned int>(std::stoul(match[4]));
            entry.count = std::stoul(match[5]);
            entry.values = match[6];
            directories.back().push_back(entry);
        }
    }
    return directories;
}

bool same_values(const ListedEntry& a, const ListedEntry& b) {
    if (a.type != b.type) return false;
    // Type 2 is ASCII; splitting it at spaces would hide differences in spacing.
    if (a.type == 2) return a.values == b.values;
    const std::vector<double> first = token_values(a.values);
    const std::vector<double> second = token_values(b.values);
    if (first.size() != second.size()) return false;
    for (std::size_t k = 0; k < first.size(); ++k) {
        if (!close_enough(first[k], second[k], is_real_type(a.type))) return false;
    }
    return true;
}

std::string command_output(const std::string& command) {
    return shell_test::commandOutput(command);
}

}  // namespace qvtiff_testing
