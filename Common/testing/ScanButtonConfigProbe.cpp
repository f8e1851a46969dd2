// Reads the scan-button settings, sets the output folder given and "open" off, writes them.
#include <cstdio>

#include "Common/MRVScanButtonConfig.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    MRVScanButtonConfig config;
    const bool read = config.readFromConfigFile();
    std::printf("read %s\n", read ? "YES" : "NO");
    config.setOutputFolder(argv[1]);
    config.setOpenApplication(false);
    return config.writeToConfigFile() ? 0 : 1;
}
