/*
 * Claims an application identifier for this process and listens for later starts. When the claim
 * fails because another instance runs, that one is asked to come forward and the caller gets
 * false; an unusable identifier or a failed claim without a running instance lets the application
 * go on unclaimed.
 */
#include "platform/ui/window/SingleInstance.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include "platform/workspace/RunningApplications.h"

namespace platform::ui {

SingleInstance::SingleInstance() = default;
// Defined here, where the types behind the unique_ptr members are complete.
SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim(const std::string& identifier, std::function<void()> activate) {
    if (!workspace::isUsableBundleIdentifier(identifier)) return true;
    auto claimed = workspace::ApplicationClaim::claim(identifier);
    if (!claimed) {
        if (workspace::isApplicationRunning(identifier)) {
            workspace::activateRunningApplication(identifier);
            return false;
        }
        return true;
    }
    claim_ = std::make_unique<workspace::ApplicationClaim>(std::move(*claimed));
    // The notifier watches the claim's socket, so the claim is stored first; as the later member,
    // the notifier is also destroyed first.
    requests_ = std::make_unique<QSocketNotifier>(claim_->listeningSocket(), QSocketNotifier::Read);
    QObject::connect(requests_.get(), &QSocketNotifier::activated, [this, activate] {
        if (claim_->takeActivationRequests() && activate) activate();
    });
    return true;
}

void activateApplicationWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        window->raise();
        window->activateWindow();
    }
}

}  // namespace platform::ui
