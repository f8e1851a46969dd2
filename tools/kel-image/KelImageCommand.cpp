#include "tools/kel-image/KelImageCommand.h"

#include <charconv>
#include <iostream>

namespace kel_image {

namespace {

std::map<std::string, Command>& registry() {
    static std::map<std::string, Command> table;
    return table;
}

}  // namespace

CommandRegistration::CommandRegistration(const char* name, const char* usage, CommandFunction run) {
    registry()[name] = Command{usage, run};
}

const std::map<std::string, Command>& commands() { return registry(); }

bool CommandArgs::number(const std::string& name, unsigned long long& value) const {
    const auto it = options.find(name);
    if (it == options.end()) {
        std::cerr << "kel-image: missing --" << name << "\n";
        return false;
    }
    const std::string& text = it->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        std::cerr << "kel-image: --" << name << " wants a number, not '" << text << "'\n";
        return false;
    }
    return true;
}

}  // namespace kel_image
