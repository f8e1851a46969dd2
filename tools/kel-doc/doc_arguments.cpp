/*
 * Sorts a command's arguments into the shared DocArguments fields and the command's own flags, in
 * one pass from left to right. Flags are matched first, and whatever does not start with a dash is
 * a page, kept in the order given.
 */
#include "tools/kel-doc/doc_arguments.h"

#include <iostream>

namespace kel_doc {

namespace {

bool set_flag(const std::string& arg, std::initializer_list<Flag> flags) {
    for (const Flag& flag : flags) {
        if (arg == flag.name) {
            *flag.set = true;
            return true;
        }
    }
    return false;
}

bool read_arguments(int argc, char** argv, std::initializer_list<Flag> flags, DocArguments& a) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that comes last has no value, so it matches no branch below and is refused as
        // unknown. Otherwise the next argument is taken as the value even if it starts with a
        // dash.
        const bool has_value = i + 1 < argc;
        if (set_flag(arg, flags)) continue;
        if (arg == "-o" && has_value) {
            a.out = argv[++i];
        } else if (arg == "--creator" && has_value) {
            a.creator = argv[++i];
        } else if (arg == "--attr" && has_value) {
            a.attributes.push_back(argv[++i]);
        } else if (arg == "--temp-dir" && has_value) {
            a.temp_dir = argv[++i];
        } else if (!arg.empty() && arg[0] != '-') {
            a.pages.push_back(arg);
        } else {
            return false;
        }
    }
    return !a.out.empty() && !a.pages.empty();
}

}  // namespace

bool parse_arguments(int argc, char** argv, std::initializer_list<Flag> flags, const char* synopsis,
                     DocArguments& a) {
    if (read_arguments(argc, argv, flags, a)) return true;
    std::cerr << "usage: " << synopsis;
    return false;
}

}  // namespace kel_doc
