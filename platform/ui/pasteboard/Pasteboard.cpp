#include "platform/ui/pasteboard/Pasteboard.h"

#include <algorithm>

namespace platform::ui {

Pasteboard& Pasteboard::generalPasteboard() {
    static Pasteboard* general = new Pasteboard;
    return *general;
}

std::int64_t Pasteboard::declareTypes_owner(const std::vector<std::string>& types,
                                            const void* owner) {
    std::lock_guard lock(mutex_);
    types_.clear();
    for (const std::string& type : types) {
        if (std::find(types_.begin(), types_.end(), type) == types_.end()) types_.push_back(type);
    }
    data_.clear();
    owner_ = owner;
    return ++changeCount_;
}

std::int64_t Pasteboard::clearContents() { return declareTypes_owner({}, nullptr); }

std::int64_t Pasteboard::changeCount() const {
    std::lock_guard lock(mutex_);
    return changeCount_;
}

bool Pasteboard::setData_forType(Data data, const std::string& type) {
    std::lock_guard lock(mutex_);
    if (std::find(types_.begin(), types_.end(), type) == types_.end()) return false;
    data_.insert_or_assign(type, std::move(data));
    return true;
}

bool Pasteboard::setPropertyList_forType(const PlistValue& value, const std::string& type) {
    Data bytes = value.serialize(PlistFormat::Xml);
    if (bytes.empty()) return false;
    return setData_forType(std::move(bytes), type);
}

std::optional<Pasteboard::Data> Pasteboard::dataForType(const std::string& type) const {
    std::lock_guard lock(mutex_);
    if (auto it = data_.find(type); it != data_.end()) return it->second;
    return std::nullopt;
}

std::optional<PlistValue> Pasteboard::propertyListForType(const std::string& type) const {
    const auto bytes = dataForType(type);
    if (!bytes) return std::nullopt;
    return PlistValue::parse(*bytes);
}

std::optional<std::string> Pasteboard::availableTypeFromArray(
    const std::vector<std::string>& types) const {
    std::lock_guard lock(mutex_);
    for (const std::string& type : types) {
        if (data_.count(type) != 0) return type;
    }
    return std::nullopt;
}

std::vector<std::string> Pasteboard::types() const {
    std::lock_guard lock(mutex_);
    return types_;
}

}  // namespace platform::ui
