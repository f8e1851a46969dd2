/*
 * Looks for a non-empty pretty name in the machine-info file and falls back to gethostname when
 * the file is missing or gives none.
 */
#include "platform/netstate/MachineName.h"

#include <unistd.h>

#include <climits>
#include <fstream>

namespace platform {
namespace {

// The value of an environment-style assignment: quotes removed, backslash escapes resolved.
std::string unquoted(const std::string& raw) {
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // Inside one kind of quote the other is ordinary text: 'Lab "2"' gives Lab "2".
        if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        } else if (c == quote) {
            quote = 0;
        } else if (c == '\\' && quote != '\'' && i + 1 < raw.size()) {
            // Takes the next character literally and steps past it, so an escaped quote does not
            // end the quoting.
            out += raw[++i];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> prettyHostname(const std::string& path) {
    std::ifstream in(path);
    constexpr std::string_view kKey = "PRETTY_HOSTNAME=";
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, kKey.size(), kKey) != 0) continue;
        std::string value = unquoted(line.substr(kKey.size()));
        // An empty assignment counts as unset and the scan goes on.
        if (!value.empty()) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CSCopyMachineName(const std::string& machineInfoPath) {
    if (auto pretty = prettyHostname(machineInfoPath)) return pretty;
    char name[HOST_NAME_MAX + 1] = {};
    // The last byte stays zero, so the name is terminated even if it is cut.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::nullopt;
    return std::string(name);
}

}  // namespace platform
