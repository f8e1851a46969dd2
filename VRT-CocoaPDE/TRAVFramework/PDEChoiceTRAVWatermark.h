// One PPD choice for the PPD-bound controls: the choice (owned by the PPD) and its keyword and
// text, each made once.
#pragma once

#include <optional>
#include <string>

struct ppd_choice_s;

namespace trav {

class PDEChoiceTRAVWatermark {
public:
    static PDEChoiceTRAVWatermark choiceWithChoice(ppd_choice_s* choice) {
        return PDEChoiceTRAVWatermark(choice);
    }
    explicit PDEChoiceTRAVWatermark(ppd_choice_s* choice) : choice_(choice) {}

    ppd_choice_s* choice() const { return choice_; }
    // The choice's text; none when it is not ASCII or there is no choice.
    const std::optional<std::string>& userTitle() const;
    // The choice's keyword; none when it is not ASCII or there is no choice.
    const std::optional<std::string>& ppdTitle() const;
    std::optional<std::string> description() const { return std::nullopt; }

private:
    ppd_choice_s* choice_;
    mutable bool userTitleMade_ = false, ppdTitleMade_ = false;
    mutable std::optional<std::string> userTitle_, ppdTitle_;
};

}  // namespace trav
