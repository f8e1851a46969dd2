// kel-image COMMAND IN OUT [VALUE ...] [--name value ...]: runs one image-library operation through
// a real chain, for the tests and by hand.
// kel-image batch: the commands of standard input's lines in this one process (see Batch.h).

#include <iostream>
#include <string>

#include "tools/kel-image/Batch.h"
#include "tools/kel-image/KelImageCommand.h"

namespace {

int usage() {
    std::cerr << "usage: kel-image COMMAND IN OUT [options]\n"
                 "       kel-image batch   (one command per line of standard input)\n";
    for (const auto& [name, command] : kel_image::commands()) {
        std::cerr << "  " << name << " " << command.usage << "\n";
    }
    return 2;
}

// argv[1] is the command, as on the command line.
int run_command(int argc, char** argv) {
    const auto it = kel_image::commands().find(argv[1]);
    if (it == kel_image::commands().end()) {
        std::cerr << "kel-image: unknown command '" << argv[1] << "'\n";
        return usage();
    }
    const bool takes_files = it->second.takes_files;
    if (takes_files && argc < 4) {
        return usage();
    }
    kel_image::CommandArgs args;
    int i = 2;
    if (takes_files) {
        args.in = argv[2];
        args.out = argv[3];
        i = 4;
    }
    for (; i < argc && std::string(argv[i]).compare(0, 2, "--") != 0; ++i) {
        args.values.push_back(argv[i]);
    }
    for (; i < argc; ++i) {
        const std::string name = argv[i];
        // A plain value may also follow the options ("--method pp 400").
        if (name.compare(0, 2, "--") != 0) {
            args.values.push_back(name);
            continue;
        }
        if (name.size() < 3) {
            std::cerr << "kel-image: options come as --name value or --flag\n";
            return usage();
        }
        // A name followed by nothing or by another name is a flag.
        const bool flag = i + 1 >= argc || std::string(argv[i + 1]).compare(0, 2, "--") == 0;
        args.options[name.substr(2)] = flag ? "" : argv[++i];
    }
    return it->second.run(args);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return usage();
    }
    if (argc == 2 && std::string(argv[1]) == "batch") {
        return kel_image::run_batch(argv[0], run_command, 2, std::cin, std::cout);
    }
    return run_command(argc, argv);
}
