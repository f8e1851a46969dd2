// A delegate of the facade for tests and tools: prompts answered from a queue, a progress
// "window" that is only a state (the caller's thread blocks in it until the worker ends it),
// and a record of what each run showed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FWKCTVCommon/Controller/MRVPasswordAndProgressDelegate.h"

class MRVScriptedDelegate final : public MRVPasswordAndProgressDelegate {
public:
    struct Run {
        std::string caption;
        bool enableCancel = false;
        bool isIndeterminate = false;
    };

    // The next prompt is answered with the text; none answers Cancel.
    void answerNextPrompt(std::optional<std::string> text);
    // Cancel is pressed once this many percentages have been shown (counted over all runs).
    void cancelAfterUpdates(std::size_t count);

    std::string requestCertificatePassword_andBundle_digitsModeOn_outCancel(
        const std::string& prompt, const platform::BundleInfo& bundle, bool digitsModeOn,
        bool* outCancel) override;
    void progressShowStart_andBundle_enableCancel_isIndeterminate(
        const std::string& caption, const platform::BundleInfo& bundle, bool enableCancel,
        bool isIndeterminate) override;
    void waitTillProgressDialogShow() override;
    void progressShowUpdateWithPercent(float percent) override;
    bool progressShowIfHasReqCancel() override;
    void progressShowEnd() override;

    std::vector<std::string> prompts() const;
    std::vector<float> percentages() const;
    std::vector<Run> runs() const;
    std::size_t ends() const;
    std::size_t unansweredPrompts() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::optional<std::string>> answers_;
    std::vector<std::string> prompts_;
    std::vector<float> percentages_;
    std::vector<Run> runs_;
    std::optional<std::size_t> cancelAfter_;
    std::size_t ends_ = 0;
    std::size_t unanswered_ = 0;
    bool showing_ = false;
    bool ended_ = false;
};
