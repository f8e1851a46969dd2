// The shared-instance rule of the editor's small panels: the shared panel while its window is
// not on screen, else a new panel that does not replace it. Panels live to the process end.
#pragma once

#include <memory>
#include <vector>

template <class Panel>
Panel& mrvSharedPanel() {
    static std::vector<std::unique_ptr<Panel>> panels;
    if (panels.empty()) panels.push_back(std::make_unique<Panel>());
    Panel& shared = *panels.front();
    if (!shared.isWindowLoaded() || !shared.window()->isVisible()) return shared;
    panels.push_back(std::make_unique<Panel>());
    return *panels.back();
}
