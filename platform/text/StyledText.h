// Text with runs of font weight and size, built by the record detail texts and shown by the
// window layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

struct TextRun {
    std::size_t start = 0;   // byte offset into the UTF-8 text
    std::size_t length = 0;  // bytes
    bool bold = false;
    double pointSize = 12.0;
    bool operator==(const TextRun&) const = default;
};

class StyledText {
public:
    // Appends text in one style; joins the last run when the style is the same.
    void append(std::string_view text, bool bold = false, double pointSize = 12.0);
    // Sets the style of a byte range, splitting runs at its ends; the range is cut to the text.
    void setStyle(std::size_t start, std::size_t length, bool bold, double pointSize);

    const std::string& text() const { return text_; }
    const std::vector<TextRun>& runs() const { return runs_; }

private:
    void merge();

    std::string text_;
    std::vector<TextRun> runs_;
};

}  // namespace platform::text
