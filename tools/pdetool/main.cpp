// pdetool: drives the print-dialog framework's PPD and picture helpers from the command line.
//
//   pdetool conflicts --ppd P [--mark Option=Choice]...
//       every "Option:Choice" of the PPD's top-level options that the constraint table built
//       from all of them forbids, after marking the defaults and then the given choices
//   pdetool xppd-write --ppd P --out F --section NAME=KEYWORD[,KEYWORD...]...
//       writes a constraint cache file of those sections
//   pdetool xppd-read --ppd P --base B --keyword K
//       reads the cache file the PPD's attribute K names (section B + Panther/Tiger) and prints
//       its entries as "key group option choice", sorted
//   pdetool gestalt [SELECTOR...]
//       each selector (default: sysv sys1 sys2 sys3) and its value or status
//   pdetool convert-image SRC DST TYPE [--add-extension]
//       converts a picture: TYPE 0 TIFF, 1 BMP, 2 GIF, 3 JPEG, 4 PNG, 5 JPEG 2000
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <cups/ppd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/TRAVFramework/CQuickXPPD.h"
#include "VRT-CocoaPDE/TRAVFramework/ImageConversion.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDConstraints.h"
#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"
#include "platform/print/PpdChoices.h"

namespace {

using Args = std::vector<std::string>;

// unique_ptr calls its deleter only for a non-null pointer, so ppdClose is never given null here,
// and every early return in a command closes the PPD.
struct PpdCloser {
    void operator()(ppd_file_t* ppd) const { ppdClose(ppd); }
};
using PpdHandle = std::unique_ptr<ppd_file_t, PpdCloser>;

int usage() {
    std::fputs(
        "usage: pdetool conflicts --ppd P [--mark Option=Choice]...\n"
        "       pdetool xppd-write --ppd P --out F --section NAME=KEYWORD[,KEYWORD...]...\n"
        "       pdetool xppd-read --ppd P --base B --keyword K\n"
        "       pdetool gestalt [SELECTOR...]\n"
        "       pdetool convert-image SRC DST TYPE [--add-extension]\n",
        stderr);
    return 2;
}

// "--name value" options; every name may repeat.
std::multimap<std::string, std::string> options(const Args& args) {
    std::multimap<std::string, std::string> found;
    // Arguments are paired by position: "--ppd a.ppd --mark X=1" gives two entries. The test on i
    // + 1 keeps args[i + 1] in range, also for an empty list. Names are not checked here; each
    // command looks up the ones it knows.
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) found.emplace(args[i], args[i + 1]);
    return found;
}

// An absent option comes back as an empty string, which openPPD refuses as a path.
std::string single(const std::multimap<std::string, std::string>& opts, const std::string& name) {
    const auto at = opts.find(name);
    return at != opts.end() ? at->second : std::string();
}

// A null handle means failure and has already been reported on stderr, so callers only return 1.
PpdHandle openPPD(const std::string& path) {
    PpdHandle ppd(path.empty() ? nullptr : ppdOpenFile(path.c_str()));
    if (!ppd) std::fprintf(stderr, "pdetool: cannot read the PPD \"%s\"\n", path.c_str());
    return ppd;
}

// Only options directly in a group are collected; subgroups are not entered. The loops in
// conflicts walk the same two levels, so each choice tested there belongs to a keyword the table
// was built from.
std::vector<std::string> topLevelKeywords(const ppd_file_t* ppd) {
    std::vector<std::string> keywords;
    for (int g = 0; g < ppd->num_groups; ++g) {
        for (int o = 0; o < ppd->groups[g].num_options; ++o) {
            keywords.emplace_back(ppd->groups[g].options[o].keyword);
        }
    }
    return keywords;
}

int conflicts(const Args& args) {
    const auto opts = options(args);
    PpdHandle ppd = openPPD(single(opts, "--ppd"));
    if (!ppd) return 1;
    // The defaults must be marked first: ppdMarkDefaults resets the marks, so calling it after the
    // loop would undo the given choices.
    ppdMarkDefaults(ppd.get());
    // equal_range yields repeated entries in command-line order, so a later choice for an option
    // is applied after an earlier one. The split is at the first '=': "PageSize=A4" has it at 8,
    // giving "PageSize" and "A4".
    for (auto [at, end] = opts.equal_range("--mark"); at != end; ++at) {
        const std::size_t equals = at->second.find('=');
        if (equals == std::string::npos ||
            !platform::print::markPPDChoice(ppd.get(), at->second.substr(0, equals),
                                            at->second.substr(equals + 1))) {
            std::fprintf(stderr, "pdetool: cannot mark \"%s\"\n", at->second.c_str());
            return 1;
        }
    }
    trav::ConstraintMultimap table;
    trav::SetXppdForKeywords(ppd.get(), &table, topLevelKeywords(ppd.get()));
    for (int g = 0; g < ppd->num_groups; ++g) {
        for (int o = 0; o < ppd->groups[g].num_options; ++o) {
            const ppd_option_t& option = ppd->groups[g].options[o];
            for (int c = 0; c < option.num_choices; ++c) {
                if (trav::IsPPDChoiceConflicted(ppd.get(), &table, option.keyword,
                                                option.choices[c].choice)) {
                    std::printf("%s:%s\n", option.keyword, option.choices[c].choice);
                }
            }
        }
    }
    return 0;
}

int xppdWrite(const Args& args) {
    const auto opts = options(args);
    const std::string path = single(opts, "--ppd");
    PpdHandle ppd = openPPD(path);
    if (!ppd) return 1;
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> keywords;
    for (auto [at, end] = opts.equal_range("--section"); at != end; ++at) {
        const std::size_t equals = at->second.find('=');
        if (equals == std::string::npos) return usage();
        names.push_back(at->second.substr(0, equals));
        std::vector<std::string>& list = keywords.emplace_back();
        // Empty keywords are skipped. For "S=A,,B" (size 6) start is 2 and comma 3, giving "A"; at
        // start 4 the comma is also 4, so nothing is added; at start 5 no comma is left, min turns
        // npos into 6 and "B" is added; start 7 ends the loop.
        for (std::size_t start = equals + 1; start <= at->second.size();) {
            const std::size_t comma = std::min(at->second.find(',', start), at->second.size());
            if (comma > start) list.push_back(at->second.substr(start, comma - start));
            start = comma + 1;
        }
    }
    std::vector<trav::x_PDEConstr> sections;
    // Each section points at an element of keywords, so this loop runs only after that vector has
    // stopped growing. Taking the addresses in the loop above would leave them dangling when
    // emplace_back reallocates.
    for (std::size_t i = 0; i < names.size(); ++i) sections.push_back({names[i], &keywords[i]});
    // The writer gets sections.data() without a count, so an empty element closes the array.
    sections.push_back({});
    std::ofstream out(single(opts, "--out"), std::ios::binary);
    if (!out) {
        std::fputs("pdetool: cannot write the cache file\n", stderr);
        return 1;
    }
    trav::ConstraintMultimap table;
    trav::CQuickXPPD writer(ppd.get(), &table, sections.data(), path.c_str());
    out << writer;
    return out.good() ? 0 : 1;
}

int xppdRead(const Args& args) {
    const auto opts = options(args);
    PpdHandle ppd = openPPD(single(opts, "--ppd"));
    if (!ppd) return 1;
    trav::ConstraintMultimap table;
    // The status is printed as part of the result and does not change the exit code, which is 1
    // only when the PPD cannot be opened.
    const int status =
        trav::GetXPPD(ppd.get(), &table, single(opts, "--base"), single(opts, "--keyword"));
    std::vector<std::string> lines;
    table.forEach([&](std::string_view key, const trav::x_constraints& value) {
        lines.push_back(std::string(key) + " " + std::to_string(value.groupIndex) + " " +
                        std::to_string(value.optionIndex) + " " +
                        std::to_string(value.choiceIndex));
    });
    // Sorting makes the output independent of the table's iteration order. It compares text, so
    // for one key index 10 comes before 9.
    std::sort(lines.begin(), lines.end());
    std::printf("status %d\n", status);
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    return 0;
}

int gestalt(const Args& args) {
    Args selectors = args;
    if (selectors.empty()) selectors = {"sysv", "sys1", "sys2", "sys3"};
    for (const std::string& name : selectors) {
        if (name.size() != 4) return usage();
        const char code[5] = {name[0], name[1], name[2], name[3], '\0'};
        // Starting from a fixed value keeps the output defined when the call does not write to it:
        // the line then shows 0xffffcfc7.
        std::int32_t value = -12345;
        const int status = trav::Gestalt_ALT(trav::FourCharCode(code), &value);
        std::printf("%s %d 0x%x\n", name.c_str(), status, static_cast<unsigned>(value));
    }
    return 0;
}

int convertImage(const Args& args) {
    if (args.size() < 3) return usage();
    char* end = nullptr;
    const long type = std::strtol(args[2].c_str(), &end, 10);
    // An end at the start means there were no digits, and a character left at end means trailing
    // text, so both "" and "3x" are refused. The range is not checked here; ConvertImgType
    // receives the number as it is.
    if (end == args[2].c_str() || *end != '\0') return usage();
    const bool addExtension = args.size() > 3 && args[3] == "--add-extension";
    const int status = trav::ConvertImgType(args[0].c_str(), args[1].c_str(),
                                            static_cast<int>(type), addExtension);
    std::printf("status %d\n", status);
    return status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // This check must precede the construction of args: with argc at least 2, argv + 2 is at most
    // argv + argc, and a command without arguments gives an empty list.
    if (argc < 2) return usage();
    const std::string command = argv[1];
    const Args args(argv + 2, argv + argc);
    const std::map<std::string, std::function<int(const Args&)>> commands = {
        {"conflicts", conflicts}, {"xppd-write", xppdWrite},       {"xppd-read", xppdRead},
        {"gestalt", gestalt},     {"convert-image", convertImage},
    };
    const auto found = commands.find(command);
    return found != commands.end() ? found->second(args) : usage();
}
