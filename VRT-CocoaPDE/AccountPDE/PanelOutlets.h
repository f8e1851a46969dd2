// The widgets an account panel's layout connects to the panel by name, found again by name.
#pragma once

#include <QObject>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

namespace trav::TRAV_BUILD {

class PanelOutlets {
public:
    // Outlets that are not widgets are not kept.
    void connect(const std::string& name, QObject& object) {
        if (auto* widget = qobject_cast<QWidget*>(&object)) outlets_.emplace_back(name, widget);
    }
    QWidget* find(const std::string& name) const {
        for (const auto& [named, widget] : outlets_) {
            if (named == name) return widget;
        }
        return nullptr;
    }

private:
    std::vector<std::pair<std::string, QWidget*>> outlets_;
};

}  // namespace trav::TRAV_BUILD
