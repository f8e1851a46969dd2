/*
 * Loads the model file the emulator itself uses and checks that its identity is complete, then
 * loads copies damaged in one place and checks that the error names the damaged key. The copies
 * are made by regex substitution on the live file's text, so the patterns depend on the exact
 * values and key spelling in it and must change along with it. A last test checks that the HTTP
 * front end refuses to listen on unusable addresses.
 */
#include "tools/device-emulator/EmulatorModel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "tools/device-emulator/HttpFrontEnd.h"

namespace {

using device_emulator::loadEmulatorModel;

std::string modelText() {
    std::ifstream in(device_emulator::emulatedModelPath());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The model file with one value replaced (or its key renamed away).
std::string writeVariant(const std::string& name, const std::string& pattern,
                         const std::string& replacement) {
    // The case name is part of the file name, so variants do not overwrite one another.
    const std::string path = ::testing::TempDir() + "/model_" + name + ".plist";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader opens it. A pattern that matches nothing copies the model unchanged,
    // and the case then fails because the load succeeds.
    std::ofstream(path) << std::regex_replace(modelText(), std::regex(pattern), replacement,
                                              std::regex_constants::format_first_only);
    return path;
}

TEST(EmulatorModel, TheModelFileGivesTheWholeIdentity) {
    std::string error;
    const auto model = loadEmulatorModel(device_emulator::emulatedModelPath(), &error);
    // Stops the test here, since reading through an empty optional below would be undefined.
    ASSERT_TRUE(model) << error;
    EXPECT_NE(model->vendorId, 0);
    EXPECT_NE(model->productId, 0);
    EXPECT_FALSE(model->servicesType.empty());
    EXPECT_EQ(model->bonjourTxt.count("product"), 1u);
    EXPECT_FALSE(model->supportProducts.empty());
    EXPECT_FALSE(model->nativeResolutions.empty());
    EXPECT_LT(model->flatbedMin[0], model->flatbedMax[0]);
    EXPECT_LT(model->feederMin[1], model->feederMax[1]);
}

TEST(EmulatorModel, IncompleteFilesAreRefusedNamingTheKey) {
    struct Case {
        const char* name;
        const char* pattern;
        const char* replacement;
        // The key the message must name, which can differ from the edited text: 0x10730 needs 17
        // bits, so it cannot fit the 16-bit product id and ProductID is reported.
        const char* key;
    } cases[] = {
        {"no_vendor", "<key>VendorID</key>", "<key>Vendor</key>", "VendorID"},
        {"bad_hex", "<string>0x0B6E</string>", "<string>0xZZ</string>", "VendorID"},
        {"wide_id", "<string>0x0730</string>", "<string>0x10730</string>", "ProductID"},
        {"zero_dpi", "<integer>300</integer>", "<integer>0</integer>", "NativeResolutions"},
        {"one_number", "<integer>10200</integer>\\s*<integer>14028</integer>",
         "<integer>10200</integer>", "FlatbedMaximum"},
        {"no_txt", "<key>BonjourTXTRecord</key>", "<key>TXT</key>", "BonjourTXTRecord"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(loadEmulatorModel(writeVariant(c.name, c.pattern, c.replacement), &error));
        EXPECT_NE(error.find(std::string("missing or bad ") + c.key), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(loadEmulatorModel(::testing::TempDir() + "/no_such_model.plist", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST(HttpFrontEndAddress, OnlyNumericAddressesWithAKnownZoneAreTaken) {
    device_emulator::DeviceEmulator device({});
    // Port 0 leaves the port to the system, so a refusal here comes from the address and not from
    // a port in use.
    for (const char* address : {"scanner.example", "fe80::1%nosuchif", "192.0.2.300", ""}) {
        device_emulator::HttpFrontEnd http(device);
        std::string error;
        EXPECT_FALSE(http.startOn(address, 0, &error)) << address;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
