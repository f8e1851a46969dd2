// Linked into every fuzz target: defaults of its libFuzzer run, put before the command line's
// own flags so that those still win.
//
// The entropic schedule keeps every feature seen fewer than 256 times in its list of rare
// features and looks each feature an input reaches up in that list. Over a library of ten
// thousand edges the list held thousands in the first minutes and the look-ups took up to 70 %
// of the time (TIFF reader: 167 executions a second). A threshold of 0 keeps the schedule's
// own count of rarest features, 100, and the look-ups short.
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static char threshold[] = "-entropic_feature_frequency_threshold=0";
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + (args.empty() ? 0 : 1), threshold);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}
