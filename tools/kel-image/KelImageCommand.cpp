/*
 * Keeps the table of commands by name and turns the text of options and plain values into unsigned
 * numbers. CommandRegistration objects at file scope fill the table during static initialisation,
 * and commands() then gives read-only access to it. Both number readers of CommandArgs go through
 * one strict parser and report failures on stderr.
 */
#include "tools/kel-image/KelImageCommand.h"

#include <charconv>
#include <iostream>

namespace kel_image {

namespace {

// A local static is built on first use, so a registration in another source file finds the table
// ready whatever order the files are initialised in.
std::map<std::string, Command>& registry() {
    static std::map<std::string, Command> table;
    return table;
}

// from_chars skips no spaces and takes no sign here, so " 5", "+5" and "-1" fail, as does a value
// too large for the type; "12x" fails because end stops at the x.
bool parse_number(const std::string& text, unsigned long long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

CommandRegistration::CommandRegistration(const char* name, const char* usage, CommandFunction run,
                                         bool takes_files) {
    // A second registration under the same name replaces the first without a message.
    registry()[name] = Command{usage, run, takes_files};
}

const std::map<std::string, Command>& commands() { return registry(); }

bool CommandArgs::number(const std::string& name, unsigned long long& value) const {
    const auto it = options.find(name);
    if (it == options.end()) {
        std::cerr << "kel-image: missing --" << name << "\n";
        return false;
    }
    if (!parse_number(it->second, value)) {
        std::cerr << "kel-image: --" << name << " wants a number, not '" << it->second << "'\n";
        return false;
    }
    return true;
}

bool CommandArgs::numbers(std::size_t count, std::vector<unsigned long long>& out) const {
    if (values.size() != count) {
        std::cerr << "kel-image: " << count << " numbers wanted after IN OUT\n";
        return false;
    }
    out.assign(count, 0);
    // On a bad value, out keeps the numbers parsed so far and zeros after them, so it is usable
    // only when the result is true.
    for (std::size_t i = 0; i < count; ++i) {
        if (!parse_number(values[i], out[i])) {
            std::cerr << "kel-image: '" << values[i] << "' is not a number\n";
            return false;
        }
    }
    return true;
}

}  // namespace kel_image
