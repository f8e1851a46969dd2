#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "VRT-CocoaPDE/TRAVFramework/testing/PPDFixture.h"

#include <cups/ppd.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace trav::testing {

PPDFixture::PPDFixture(const std::string& text) {
    char pattern[] = "/tmp/trav_ppd.XXXXXX";
    // On failure the folder stays empty and the PPD null, so the destructor has nothing to undo.
    if (::mkdtemp(pattern) == nullptr) return;
    folder_ = pattern;
    path_ = folder_ + "/fixture.ppd";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before libcups reads it.
    std::ofstream(path_, std::ios::binary) << text;
    ppd_ = ppdOpenFile(path_.c_str());
}

PPDFixture::~PPDFixture() {
    if (ppd_ != nullptr) ppdClose(ppd_);
    std::error_code ignored;
    // The overload with an error code reports failure without throwing, as a destructor must not
    // throw.
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::string PPDHeader(const std::string& languageEncoding) {
    std::string header =
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
        "*LanguageVersion: English\n";
    if (!languageEncoding.empty()) header += "*LanguageEncoding: " + languageEncoding + "\n";
    header +=
        "*PCFileName: \"FIXTURE.PPD\"\n*Manufacturer: \"ZR\"\n*Product: \"(Fixture)\"\n"
        "*ModelName: \"ZR Fixture\"\n*ShortNickName: \"ZR Fixture\"\n"
        "*NickName: \"ZR Fixture, 1.0\"\n*PSVersion: \"(3010.000) 0\"\n"
        "*% Last Edit Date: Jan 01 2015\n"
        "*OpenUI *PageSize/Media Size: PickOne\n*DefaultPageSize: A4\n"
        "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n";
    return header;
}

std::string GeneratedPPD(int options, int choices, int constraints) {
    std::string text = PPDHeader() + "*OpenGroup: Generated/Generated\n";
    for (int o = 0; o < options; ++o) {
        const std::string keyword = "ZROpt" + std::to_string(o);
        text += "*OpenUI *" + keyword + "/" + keyword + ": PickOne\n*Default" + keyword +
                ": Off\n*" + keyword + " Off/Off: \"\"\n";
        // Starts at 1 because "Off" is the first choice: three choices are Off, C1 and C2.
        for (int c = 1; c < choices; ++c) {
            text += "*" + keyword + " C" + std::to_string(c) + "/Choice " + std::to_string(c) +
                    ": \"\"\n";
        }
        text += "*CloseUI: *" + keyword + "\n";
    }
    text += "*CloseGroup: Generated\n";
    for (int i = 0; i < constraints; ++i) {
        // When constraints are asked for, there must be at least one option and two choices, or a
        // remainder by zero follows.
        const int first = i % options, second = (i * 7 + 1) % options;
        const std::string c1 = " C" + std::to_string(1 + i % (choices - 1));
        const std::string c2 = " C" + std::to_string(1 + (i / options) % (choices - 1));
        // Mostly both choices, as real PPDs are; every tenth constraint of the other shapes.
        const int shape = i % 10 == 9 ? i / 10 % 3 + 1 : 0;
        // Shape 1 drops the second choice, 2 the first, 3 both. With 10 options and 3 choices, i =
        // 9 has shape 1 and gives "*ZROpt9 C2 *ZROpt4".
        text += "*UIConstraints: *ZROpt" + std::to_string(first) +
                (shape == 2 || shape == 3 ? "" : c1) + " *ZROpt" + std::to_string(second) +
                (shape == 1 || shape == 3 ? "" : c2) + "\n";
    }
    return text;
}

}  // namespace trav::testing
