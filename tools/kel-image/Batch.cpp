/*
 * Splits each input line at its tabs into an argument vector, calls the command function on it in
 * this process and writes its status before reading the next line.
 */
#include "tools/kel-image/Batch.h"

#include <iostream>
#include <string>
#include <vector>

namespace kel_image {

int run_batch(const char* program, CommandLine run, int refused, std::istream& in,
              std::ostream& out) {
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> words{program};
        std::size_t at = 0;
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) {
            words.push_back(line.substr(at, tab - at));
        }
        // The text after the last tab, or the whole line without one, so words[1] exists even for
        // an empty line.
        words.push_back(line.substr(at));
        std::vector<char*> argv;
        // Pointers are taken only once words is complete, since growing it could move the strings.
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        const int status =
            words[1] == "batch" ? refused : run(static_cast<int>(argv.size()), argv.data());
        // The same line ends the case's messages on standard error.
        std::cerr << "status " << status << std::endl;
        out << "status " << status << std::endl;
    }
    return 0;
}

}  // namespace kel_image
