#pragma once

#include <map>
#include <string>
#include <vector>

namespace kel_image {

// What a command is given: IN, OUT, the plain values after them and the --name value
// options that followed.
struct CommandArgs {
    std::string in;
    std::string out;
    std::vector<std::string> values;
    std::map<std::string, std::string> options;

    // The plain values as unsigned numbers; false (with a message) unless there are exactly
    // count of them and each is a number.
    bool numbers(std::size_t count, std::vector<unsigned long long>& out) const;

    // The option as an unsigned number; false (with a message) when missing or malformed.
    bool number(const std::string& name, unsigned long long& value) const;
    // Whether the option (a flag or not) was given.
    bool has(const std::string& name) const { return options.count(name) != 0; }
};

using CommandFunction = int (*)(const CommandArgs&);

// One command of the driver. Each command lives in a source file of its own and registers
// itself with a file-scope `const CommandRegistration`; the executable lists that file.
// A command that takes no files gets neither IN nor OUT.
struct CommandRegistration {
    CommandRegistration(const char* name, const char* usage, CommandFunction run,
                        bool takes_files = true);
};

struct Command {
    const char* usage;
    CommandFunction run;
    bool takes_files;
};

const std::map<std::string, Command>& commands();

}  // namespace kel_image
