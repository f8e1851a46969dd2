// The debug dump of address-book blocks: an output stream with a field width and an
// indentation.
#pragma once

#include <cstddef>
#include <ostream>
#include <string_view>

namespace PAB {

class Formatter {
public:
    explicit Formatter(std::ostream& out, int width = 20) : out_(out), width_(width) {}
    void UpIndent() { indent_ += 2; }
    void DownIndent() { indent_ = indent_ >= 2 ? indent_ - 2 : 0; }
    std::ostream& Stream() { return out_; }

    // A title line at the current indentation.
    void Title(std::string_view title);
    // The indentation, the label left-justified to the width minus the indentation, ": " and
    // the value.
    template <class Value>
    void PrintLineManip(std::string_view label, const Value& value) {
        StartLine(label);
        out_ << value << '\n';
    }
    void StartLine(std::string_view label);

private:
    std::ostream& out_;
    int width_;
    int indent_ = 0;
};

// Shown in the place of passwords.
inline constexpr std::string_view kMaskedValue = "********";

}  // namespace PAB
