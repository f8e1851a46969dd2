/*
 * Keeps a text together with a list of style runs that covers it without gaps or overlaps, in
 * order of start. Both append and setStyle change the runs and then call merge, which leaves no
 * two neighbours with the same style.
 */
#include "platform/text/StyledText.h"

#include <algorithm>

namespace platform::text {

void StyledText::append(std::string_view text, bool bold, double pointSize) {
    if (text.empty()) return;
    // The run is recorded first, since its start is the text's size before the append.
    runs_.push_back(TextRun{text_.size(), text.size(), bold, pointSize});
    text_.append(text);
    merge();
}

void StyledText::setStyle(std::size_t start, std::size_t length, bool bold, double pointSize) {
    start = std::min(start, text_.size());
    const std::size_t end = start + std::min(length, text_.size() - start);
    if (start == end) return;
    std::vector<TextRun> result;
    // A range inside a single run turns it into three pieces, two more than before.
    result.reserve(runs_.size() + 2);
    for (const TextRun& run : runs_) {
        const std::size_t runEnd = run.start + run.length;
        if (runEnd <= start || run.start >= end) {
            result.push_back(run);
            continue;
        }
        if (run.start < start)
            result.push_back({run.start, start - run.start, run.bold, run.pointSize});
        if (runEnd > end) result.push_back({end, runEnd - end, run.bold, run.pointSize});
    }
    result.push_back({start, end - start, bold, pointSize});
    // The new run was added last, so order is restored here; merge compares only neighbours.
    std::sort(result.begin(), result.end(),
              [](const TextRun& a, const TextRun& b) { return a.start < b.start; });
    runs_ = std::move(result);
    merge();
}

void StyledText::merge() {
    std::vector<TextRun> merged;
    merged.reserve(runs_.size());
    for (const TextRun& run : runs_) {
        if (!merged.empty() && merged.back().bold == run.bold &&
            merged.back().pointSize == run.pointSize &&
            merged.back().start + merged.back().length == run.start) {
            merged.back().length += run.length;
        } else {
            merged.push_back(run);
        }
    }
    runs_ = std::move(merged);
}

}  // namespace platform::text
