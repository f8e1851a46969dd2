// A named layout loaded for an owner, as a panel loads its nib: each outlet of the layout is
// connected to the owner by name, and what the layout made (its window and the objects that
// live as long as it) is handed to the caller.
#pragma once

#include <QObject>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class NibOwner {
public:
    virtual ~NibOwner() = default;
    // Called once for every outlet of the layout, in name order.
    virtual void connectOutlet(const std::string& name, QObject& object) = 0;
};

struct TopLevelObjects {
    std::vector<std::shared_ptr<void>> kept;
    // Declared last, so destroyed first: its controls may point at the kept objects.
    std::unique_ptr<QWidget> window;
};

// Builds the registered layout; false (nothing made or connected) when none has the name.
bool loadNibNamed_owner_topLevelObjects(const std::string& name, NibOwner* owner,
                                        TopLevelObjects* topLevelObjects);

// The top-level window that shows the view; the view itself when it has no parent.
QWidget* windowOfView(QWidget& view);

}  // namespace platform::ui
