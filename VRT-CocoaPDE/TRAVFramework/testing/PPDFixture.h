// PPD files for the framework's tests and benchmark: a text written to a temporary file and
// opened with libcups, and a generated PPD of many options and UI constraints.
#pragma once

#include <string>

struct ppd_file_s;

namespace trav::testing {

class PPDFixture {
public:
    // The text as a PPD file; `ppd()` is nullptr when libcups cannot read it.
    explicit PPDFixture(const std::string& text);
    ~PPDFixture();
    PPDFixture(const PPDFixture&) = delete;
    PPDFixture& operator=(const PPDFixture&) = delete;

    ppd_file_s* ppd() const { return ppd_; }
    const std::string& path() const { return path_; }

private:
    std::string folder_, path_;
    ppd_file_s* ppd_ = nullptr;
};

// The header every fixture starts with: the keywords cupstestppd asks for and one paper.
std::string PPDHeader(const std::string& languageEncoding = "ISOLatin1");

// `options` PickOne options "ZROpt<i>" of `choices` choices "C<j>" each (C0 is "Off"), in one
// group, and `constraints` UIConstraints spread over them in all four shapes.
std::string GeneratedPPD(int options, int choices, int constraints);

}  // namespace trav::testing
