/*
 * Keeps one set of typed contents under a mutex and mirrors it to a store when one is set. A
 * writer changes the contents under the lock and then publishes a copy. A reader fetches first, so
 * that contents another process put in the store replace the cached ones, and then locks again to
 * read. Types have to be declared before data is put up for them, because declaring empties the
 * board.
 */
#include "platform/ui/pasteboard/Pasteboard.h"

#include <algorithm>

namespace platform::ui {

Pasteboard& Pasteboard::generalPasteboard() {
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static Pasteboard* general = new Pasteboard;
    return *general;
}

void Pasteboard::setStore(PasteboardStore* store) {
    std::lock_guard lock(mutex_);
    store_ = store;
}

// The store is called outside the lock: it may wait for another process.
void Pasteboard::publish() const {
    PasteboardStore* store;
    PasteboardContents copy;
    {
        std::lock_guard lock(mutex_);
        store = store_;
        if (store == nullptr) return;
        copy = contents_;
    }
    store->publish(copy);
}

void Pasteboard::fetch() const {
    PasteboardStore* store;
    {
        std::lock_guard lock(mutex_);
        store = store_;
    }
    if (store == nullptr) return;
    auto fetched = store->fetch();
    if (!fetched) return;
    std::lock_guard lock(mutex_);
    // Equal contents keep the owner and the change count, so that reading the same contents again
    // does not look like a change.
    if (*fetched == contents_) return;
    contents_ = std::move(*fetched);
    owner_ = nullptr;
    ++changeCount_;
}

std::int64_t Pasteboard::declareTypes_owner(const std::vector<std::string>& types,
                                            const void* owner) {
    std::int64_t count;
    {
        std::lock_guard lock(mutex_);
        contents_.types.clear();
        // A repeated type keeps its first place: {A, B, A} is declared as {A, B}.
        for (const std::string& type : types) {
            if (std::find(contents_.types.begin(), contents_.types.end(), type) ==
                contents_.types.end()) {
                contents_.types.push_back(type);
            }
        }
        contents_.data.clear();
        owner_ = owner;
        // Read under the lock, so the answer belongs to this declaration even when another thread
        // declares right after.
        count = ++changeCount_;
    }
    publish();
    return count;
}

std::int64_t Pasteboard::clearContents() { return declareTypes_owner({}, nullptr); }

std::int64_t Pasteboard::changeCount() const {
    fetch();
    std::lock_guard lock(mutex_);
    return changeCount_;
}

bool Pasteboard::setData_forType(Data data, const std::string& type) {
    {
        std::lock_guard lock(mutex_);
        const auto& types = contents_.types;
        if (std::find(types.begin(), types.end(), type) == types.end()) return false;
        contents_.data.insert_or_assign(type, std::move(data));
    }
    publish();
    return true;
}

bool Pasteboard::setPropertyList_forType(const PlistValue& value, const std::string& type) {
    Data bytes = value.serialize(PlistFormat::Xml);
    // No bytes means the value could not be serialized; data already held for the type stays.
    if (bytes.empty()) return false;
    return setData_forType(std::move(bytes), type);
}

std::optional<Pasteboard::Data> Pasteboard::dataForType(const std::string& type) const {
    fetch();
    std::lock_guard lock(mutex_);
    if (auto it = contents_.data.find(type); it != contents_.data.end()) return it->second;
    return std::nullopt;
}

std::optional<PlistValue> Pasteboard::propertyListForType(const std::string& type) const {
    const auto bytes = dataForType(type);
    if (!bytes) return std::nullopt;
    return PlistValue::parse(*bytes);
}

std::optional<std::string> Pasteboard::availableTypeFromArray(
    const std::vector<std::string>& types) const {
    fetch();
    std::lock_guard lock(mutex_);
    for (const std::string& type : types) {
        // Looks at the data and not at the declared types, so a type still waiting for its data is
        // passed over.
        if (contents_.data.count(type) != 0) return type;
    }
    return std::nullopt;
}

std::vector<std::string> Pasteboard::types() const {
    fetch();
    std::lock_guard lock(mutex_);
    return contents_.types;
}

}  // namespace platform::ui
