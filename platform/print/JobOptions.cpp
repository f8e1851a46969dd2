// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "platform/print/JobOptions.h"

#include <cups/cups.h>
#include <cups/ppd.h>

#include <fstream>

#include "platform/print/PpdChoices.h"

namespace platform::print {
namespace {

// libcups's option array, freed when it goes.
class CupsOptions {
public:
    CupsOptions() = default;
    ~CupsOptions() { cupsFreeOptions(count_, options_); }
    // A copy would free the same array twice.
    CupsOptions(const CupsOptions&) = delete;
    CupsOptions& operator=(const CupsOptions&) = delete;

    void add(const std::string& name, const std::string& value) {
        // Adding a name that is already there replaces its value and leaves the count as it was.
        // The array may move as it grows, so the count and the pointer are updated together.
        count_ = cupsAddOption(name.c_str(), value.c_str(), count_, &options_);
    }
    int count() const { return count_; }
    cups_option_t* options() const { return options_; }
    // Copies the strings, so the result outlives the array.
    std::vector<JobOption> list() const {
        std::vector<JobOption> list;
        list.reserve(static_cast<std::size_t>(count_));
        for (int i = 0; i < count_; ++i) list.emplace_back(options_[i].name, options_[i].value);
        return list;
    }

private:
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

}  // namespace

int orientationRequested(PMOrientation orientation) {
    switch (orientation) {
        case kPMLandscape:
            return 4;
        case kPMReversePortrait:
            return 6;
        case kPMReverseLandscape:
            return 5;
        // Portrait shares the result 3 with a value outside the enumeration.
        case kPMPortrait:
            break;
    }
    return 3;
}

// The order of the additions decides conflicts, since a later one replaces an earlier one of the
// same name: a marked PPD choice wins over a settings entry, and the page format's orientation
// wins over both.
std::vector<JobOption> jobOptions(const PrintSettings& settings, ppd_file_s* ppd,
                                  const PageFormat& format) {
    CupsOptions options;
    for (const auto& entry : settings.entries()) options.add(entry.key, entry.value);
    for (const auto& [keyword, choice] : markedPPDChoices(ppd)) {
        // The scheduler takes a custom paper by its size.
        if (keyword == "PageSize" && choice == "Custom") {
            // The bare choice "Custom" carries no dimensions. For a paper of 300 by 400 the option
            // becomes "Custom.300x400".
            options.add(keyword, customPaperName(format.paperWidth(), format.paperLength()));
        } else {
            options.add(keyword, choice);
        }
    }
    options.add("orientation-requested",
                std::to_string(orientationRequested(format.orientation())));
    return options.list();
}

bool writeOptionDump(const std::string& path, const std::vector<JobOption>& options,
                     std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& [name, value] : options) out << name << '\t' << value << '\n';
    // Closing before the test brings out errors that appear only when the buffer is flushed.
    out.close();
    if (!out) {
        if (error != nullptr) *error = "cannot write " + path;
        return false;
    }
    return true;
}

int submitJob(const std::string& queue, const std::string& document, const std::string& title,
              const std::vector<JobOption>& options, std::string* error) {
    // The array has to live until cupsPrintFile2 returns; it is freed on leaving the function.
    CupsOptions cups;
    for (const auto& [name, value] : options) cups.add(name, value);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), document.c_str(),
                                   title.c_str(), cups.count(), cups.options());
    // libcups returns job id 0 on failure. The 0 is passed on even when the caller gives no place
    // for the reason.
    if (job == 0 && error != nullptr) *error = cupsLastErrorString();
    return job;
}

}  // namespace platform::print
