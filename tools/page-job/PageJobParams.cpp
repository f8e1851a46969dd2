/*
 * Turns a "NAME=VALUE" string into a call of the matching setter on the job's parameters. A table
 * maps each name to a function made by one of the small factories here, which joins a pointer to
 * the setter with the parser for its kind of value. The parser runs before the setter, so a
 * refused value leaves the parameters as they were.
 */
#include "tools/page-job/PageJobParams.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>

namespace page_job {
namespace {

using Params = comKorvalenNdLoomfieldScannerMRVSIPParams;
using Setter = std::function<bool(Params&, const std::string&)>;

// The whole text must be the number: "12x" stops early and is refused, as are an empty text, a
// leading blank or plus sign, and a value outside the range of T.
template <class T>
bool parseInteger(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// The "@" is required, so a bare file name is refused. An empty file is accepted and gives no
// bytes.
bool readFileText(const std::string& value, std::string& bytes) {
    if (value.empty() || value[0] != '@') return false;
    std::ifstream in(value.substr(1), std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// T comes from the setter's own parameter, so the range follows the property: 70000 is refused for
// a 16-bit one. Owner is deduced too, which admits setters declared in another class of the Params
// hierarchy.
template <class T, class Owner>
Setter integer(void (Owner::*set)(const T&)) {
    return [set](Params& p, const std::string& v) {
        T value{};
        if (!parseInteger(v, value)) return false;
        (p.*set)(value);
        return true;
    };
}

// Exactly four spellings are accepted, in this case; anything else, such as "true", is refused
// instead of being read as false.
Setter boolean(void (MRVLIPParams::*set)(const bool&)) {
    return [set](Params& p, const std::string& v) {
        if (v != "0" && v != "1" && v != "YES" && v != "NO") return false;
        (p.*set)(v == "1" || v == "YES");
        return true;
    };
}

// Takes the value as it stands, even when empty, so this kind is never refused.
Setter text(void (MRVLIPParams::*set)(const std::string&)) {
    return [set](Params& p, const std::string& v) {
        (p.*set)(v);
        return true;
    };
}

Setter data(void (MRVLIPParams::*set)(const std::vector<std::uint8_t>&)) {
    return [set](Params& p, const std::string& v) {
        std::string bytes;
        if (!readFileText(v, bytes)) return false;
        (p.*set)(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return true;
    };
}

Setter numbers(void (MRVLIPParams::*set)(const std::vector<double>&)) {
    return [set](Params& p, const std::string& v) {
        std::string bytes;
        if (!readFileText(v, bytes)) return false;
        // Commas become blanks, so that stream extraction splits on both: "1,2 3" gives three
        // numbers.
        for (char& c : bytes) {
            if (c == ',') c = ' ';
        }
        std::istringstream in(bytes);
        std::vector<double> values;
        double value = 0;
        while (in >> value) values.push_back(value);
        // The loop also stops at text that is not a number. In "1 x 2" it stops at the x with
        // input left, so eof is not set and the list is refused as a whole.
        if (!in.eof()) return false;
        (p.*set)(values);
        return true;
    };
}

// The table is built on the first call and shared by later ones. Keys repeat the spelling of the
// setters, so "brigthnessContrastEntries" has to be typed just so.
const std::map<std::string, Setter>& setters() {
    using P = MRVLIPParams;
    static const std::map<std::string, Setter> table = {
        {"inWidth", integer(&P::setInWidth)},
        {"inHeight", integer(&P::setInHeight)},
        {"colorType", integer(&P::setColorType)},
        {"bitsPerChannel", integer(&P::setBitsPerChannel)},
        {"channelNumber", integer(&P::setChannelNumber)},
        {"outWidth", integer(&P::setOutWidth)},
        {"outHeight", integer(&P::setOutHeight)},
        {"rotateAngle", integer(&P::setRotateAngle)},
        {"imageType", integer(&P::setImageType)},
        {"exposureEntries", integer(&P::setExposureEntries)},
        {"exposureLutTable", data(&P::setExposureLutTable)},
        {"sharpnessFilterWidth", integer(&P::setSharpnessFilterWidth)},
        {"sharpnessFilterHeight", integer(&P::setSharpnessFilterHeight)},
        {"sharpnessFilterCenterX", integer(&P::setSharpnessFilterCenterX)},
        {"sharpnessFilterCenterY", integer(&P::setSharpnessFilterCenterY)},
        {"sharpnessTable", numbers(&P::setSharpnessTable)},
        {"brigthnessContrastEntries", integer(&P::setBrigthnessContrastEntries)},
        {"brigthnessContrastLutTable", data(&P::setBrigthnessContrastLutTable)},
        {"eraseFrameMarginH", integer(&P::setEraseFrameMarginH)},
        {"eraseFrameMarginV", integer(&P::setEraseFrameMarginV)},
        {"eraseFrameLinesMarginH", integer(&P::setEraseFrameLinesMarginH)},
        {"eraseFrameLinesMarginV", integer(&P::setEraseFrameLinesMarginV)},
        {"eraseFrameLinesInnerMargin", integer(&P::setEraseFrameLinesInnerMargin)},
        {"writeImage_FileType", integer(&P::setWriteImage_FileType)},
        {"writeImage_Path", text(&P::setWriteImage_Path)},
        {"writeImage_MultiPage", boolean(&P::setWriteImage_MultiPage)},
        {"writeImage_ResolutionX", integer(&P::setWriteImage_ResolutionX)},
        {"writeImage_ResolutionY", integer(&P::setWriteImage_ResolutionY)},
        {"writeImage_PixelType", integer(&P::setWriteImage_PixelType)},
        {"writeImage_Quality", integer(&P::setWriteImage_Quality)},
        {"writeImage_PDFCreatorName", text(&P::setWriteImage_PDFCreatorName)},
        {"writeImage_KVDCreatorName", text(&P::setWriteImage_KVDCreatorName)},
    };
    return table;
}

}  // namespace

bool setParam(Params& params, const std::string& assignment) {
    // The split is at the first equals sign, so a value may contain more of them:
    // "writeImage_Path=a=b.tif" sets the path "a=b.tif".
    const auto equals = assignment.find('=');
    const std::string name = assignment.substr(0, equals);
    const auto setter = setters().find(name);
    // Without an equals sign the name is the whole text, which the message then shows. This test
    // must come before the value is cut out, since equals + 1 has a meaning only when a sign was
    // found.
    if (equals == std::string::npos || setter == setters().end()) {
        std::cerr << "page-job: unknown parameter " << name << "\n";
        return false;
    }
    if (!setter->second(params, assignment.substr(equals + 1))) {
        std::cerr << "page-job: bad value for " << name << "\n";
        return false;
    }
    return true;
}

}  // namespace page_job
