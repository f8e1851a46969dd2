// The scan-button settings: the folder scan-to-PC jobs write into and whether the finished files
// are opened. Kept in the persistent defaults domain of the scan-button settings application,
// the only thing that application and the device module share for it. One thread at a time.
#pragma once

#include <string>

class comKorvalenNdLoomfieldScannerMRVScanButtonConfig {
public:
    // The settings application's domain.
    static constexpr const char* kDomain = "com.korvalen.nd.loomfield.app.QuillmereZU";

    // The user's Desktop folder and opening the files; nothing is read.
    comKorvalenNdLoomfieldScannerMRVScanButtonConfig();

    const std::string& outputFolder() const { return outputFolder_; }
    void setOutputFolder(std::string value) { outputFolder_ = std::move(value); }
    bool openApplication() const { return openApplication_; }
    void setOpenApplication(bool value) { openApplication_ = value; }

    // True when both settings were taken from the domain; false leaves both as they were.
    bool readFromConfigFile();
    // Stores both settings with "ConfigVersion" "2.0", keeping every other key of the domain;
    // the result of flushing the domain to disk.
    bool writeToConfigFile();

private:
    std::string outputFolder_;
    bool openApplication_ = true;
};

// The name the scan-button settings application uses for the same class.
using MRVScanButtonConfig = comKorvalenNdLoomfieldScannerMRVScanButtonConfig;

// Whether the path, after expanding a leading "~", is absolute and names a directory itself
// (a symbolic link to one does not count).
bool IsFullPathToExistingDirectory(const std::string& path);
