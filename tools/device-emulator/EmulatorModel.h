// The identity of the emulated model, kept once in a model file (testdata/emulator/model.plist)
// that the emulator, its front ends and the discovery tests all read: USB ids and names, the
// Bonjour service it announces, the model name, native resolutions and platen limits.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace device_emulator {

struct EmulatorModel {
    std::string modelName;  // also the Inquiry product name
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string usbVendorName;
    std::string usbProductName;
    std::string servicesType;  // Bonjour service type, "_x._tcp."
    std::string inDomain;
    std::string bonjourServiceName;
    std::map<std::string, std::string> bonjourTxt;
    std::vector<std::string> supportProducts;  // the host's product texts for this model
    std::vector<std::uint16_t> nativeResolutions;
    // Platen limits in 1/1200 inch: width, height.
    std::uint16_t flatbedMin[2] = {0, 0};
    std::uint16_t flatbedMax[2] = {0, 0};
    std::uint16_t feederMin[2] = {0, 0};
    std::uint16_t feederMax[2] = {0, 0};
};

// Reads a model file; none with a message when it is missing or incomplete.
std::optional<EmulatorModel> loadEmulatorModel(const std::string& path, std::string* error);

// The model file of the source tree (MFP_EMULATOR_MODEL overrides its path), read once. A
// missing or broken file ends the process: every default of the emulator comes from it.
const EmulatorModel& emulatedModel();
std::string emulatedModelPath();

}  // namespace device_emulator
