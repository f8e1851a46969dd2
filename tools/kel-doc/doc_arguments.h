#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace kel_doc {

// Each command's synopsis, as it follows "usage: ".
inline constexpr const char* kvd_synopsis =
    "kel-doc kvd -o OUT [--same-size] [--reverse] [--creator TEXT]\n"
    "           [--attr KIND:NAME=VALUE]... [--temp-dir DIR] PAGE...\n";
inline constexpr const char* pdf_synopsis =
    "kel-doc pdf -o OUT [--linearized] [--creator TEXT] [--attr NAME=VALUE]...\n"
    "           [--temp-dir DIR] PAGE...\n";

// What every command takes: -o OUT, --creator TEXT, --attr SPEC (again and again),
// --temp-dir DIR and the pages.
struct DocArguments {
    std::string out;
    std::string creator;
    std::string temp_dir;
    std::vector<std::string> attributes;
    std::vector<std::string> pages;
};

// An option of one command's own that takes no value, and what it sets.
struct Flag {
    const char* name;
    bool* set;
};

// The arguments after the command name into a and the flags; false, with the usage on stderr,
// for an unknown option, an option without its value, no OUT or no page.
bool parse_arguments(int argc, char** argv, std::initializer_list<Flag> flags, const char* synopsis,
                     DocArguments& a);

}  // namespace kel_doc
