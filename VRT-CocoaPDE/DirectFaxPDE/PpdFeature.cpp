// The PPD API is what the dialog hands plug-ins, deprecated or not.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include "VRT-CocoaPDE/DirectFaxPDE/PpdFeature.h"

#include <cups/ppd.h>

#include <cstring>

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

namespace {
constexpr std::size_t kMaxKeyword = 255;
}

// The PPD is borrowed, not owned: title_ and curChoice_ point into its records, so it must stay
// open as long as this object is used. A null PPD leaves both null.
PpdFeature::PpdFeature(ppd_file_s* ppd, const std::string& keyword)
    : ppd_(ppd), keyword_(keyword.substr(0, kMaxKeyword)) {
    ppd_option_t* option = ppd != nullptr ? ppdFindOption(ppd, keyword_.c_str()) : nullptr;
    if (option == nullptr) return;
    title_ = option->text;
    const std::size_t defaultLength = std::strlen(option->defchoice);
    for (int i = 0; i < option->num_choices; ++i) {
        ppd_choice_t* choice = &option->choices[i];
        // A marked choice ends the search and replaces a default match found earlier in the list.
        if (choice->marked) {
            curChoice_ = choice;
            break;
        }
        // Only the length of the default is compared and the loop goes on, so with the default
        // "On" and the unmarked choices "On" and "OnePage", "OnePage" ends up current.
        if (std::strncmp(choice->choice, option->defchoice, defaultLength) == 0)
            curChoice_ = choice;
    }
}

void PpdFeature::setSummaryInfo(platform::PlistValue::Dictionary& summary) const {
    const auto name = title();
    const auto value = curValue();
    if (name && value) summary[*name] = platform::PlistValue::string(*value);
}

void PpdFeature::setSummaryInfo_andOrder(platform::PlistValue::Dictionary& summary,
                                         platform::PlistValue::Array& order) const {
    const auto name = title();
    // Checked before either container is touched, so the order gains no title that lacks an entry
    // in the summary.
    if (!name || !curValue()) return;
    setSummaryInfo(summary);
    order.push_back(platform::PlistValue::string(*name));
}

void PpdFeature::setDefault() {
    // The option is looked up again because the constructor keeps only its title and choice.
    ppd_option_t* option = ppd_ != nullptr ? ppdFindOption(ppd_, keyword_.c_str()) : nullptr;
    if (option == nullptr) return;
    for (int i = 0; i < option->num_choices; ++i) {
        // Here the whole keyword must match, unlike in the constructor. Only this object's choice
        // changes; the marks in the PPD stay as they are.
        if (std::strcmp(option->choices[i].choice, option->defchoice) == 0) {
            curChoice_ = &option->choices[i];
            return;
        }
    }
}

std::optional<std::string> PpdFeature::title() const {
    if (title_ == nullptr) return std::nullopt;
    return std::string(title_);
}

std::optional<std::string> PpdFeature::curValue() const {
    if (curChoice_ == nullptr) return std::nullopt;
    return std::string(curChoice_->text);
}

std::optional<std::string> PpdFeature::curChoice() const {
    if (curChoice_ == nullptr) return std::nullopt;
    return std::string(curChoice_->choice);
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
