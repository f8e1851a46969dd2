/*
 * Plays the user's part without any window, from queued answers and a cancel threshold, and
 * records what it was asked and shown. The thread calling the start method blocks until another
 * thread calls progressShowEnd. That other thread should first call waitTillProgressDialogShow,
 * because an end that comes before the start does not release it. One mutex guards all the state.
 */
#include "FWKCTVCommon/Controller/testing/MRVScriptedDelegate.h"

void MRVScriptedDelegate::answerNextPrompt(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(text));
}

void MRVScriptedDelegate::cancelAfterUpdates(std::size_t count) {
    std::lock_guard lock(mutex_);
    cancelAfter_ = count;
}

std::string MRVScriptedDelegate::requestCertificatePassword_andBundle_digitsModeOn_outCancel(
    const std::string& prompt, const platform::BundleInfo&, bool, bool* outCancel) {
    std::lock_guard lock(mutex_);
    // Recorded before the answer is looked up, so prompts that find no answer are listed too.
    prompts_.push_back(prompt);
    // An empty queue cancels and is counted, so a test notices the surplus prompt instead of
    // hanging.
    if (answers_.empty()) {
        ++unanswered_;
        *outCancel = true;
        return {};
    }
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    *outCancel = !answer;
    return answer.value_or(std::string());
}

void MRVScriptedDelegate::progressShowStart_andBundle_enableCancel_isIndeterminate(
    const std::string& caption, const platform::BundleInfo&, bool enableCancel,
    bool isIndeterminate) {
    std::unique_lock lock(mutex_);
    runs_.push_back({caption, enableCancel, isIndeterminate});
    showing_ = true;
    ended_ = false;
    changed_.notify_all();
    // Waiting releases the mutex, so updates and the end can get in; the predicate ignores
    // wake-ups without an end.
    changed_.wait(lock, [this] { return ended_; });
    showing_ = false;
    ended_ = false;
}

void MRVScriptedDelegate::waitTillProgressDialogShow() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return showing_; });
}

void MRVScriptedDelegate::progressShowUpdateWithPercent(float percent) {
    std::lock_guard lock(mutex_);
    percentages_.push_back(percent);
}

bool MRVScriptedDelegate::progressShowIfHasReqCancel() {
    std::lock_guard lock(mutex_);
    // With a count of 3 this turns true at the third percentage and stays true, since percentages_
    // is not cleared between runs. A count of 0 cancels at once.
    return cancelAfter_ && percentages_.size() >= *cancelAfter_;
}

void MRVScriptedDelegate::progressShowEnd() {
    std::lock_guard lock(mutex_);
    ++ends_;
    // Without a running window the call is only counted, so it cannot end a later run early.
    if (showing_) {
        ended_ = true;
        changed_.notify_all();
    }
}

std::vector<std::string> MRVScriptedDelegate::prompts() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}
std::vector<float> MRVScriptedDelegate::percentages() const {
    std::lock_guard lock(mutex_);
    return percentages_;
}
std::vector<MRVScriptedDelegate::Run> MRVScriptedDelegate::runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
}
std::size_t MRVScriptedDelegate::ends() const {
    std::lock_guard lock(mutex_);
    return ends_;
}
std::size_t MRVScriptedDelegate::unansweredPrompts() const {
    std::lock_guard lock(mutex_);
    return unanswered_;
}
