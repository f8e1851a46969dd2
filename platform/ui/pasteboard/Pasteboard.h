// An in-process pasteboard: typed data that one part of a program puts up and another takes.
// Thread-safe. A store may stand behind it (the window layer puts the system clipboard behind
// the general pasteboard): what is put up is published there, and what another process put there
// replaces the contents when they are read; a pasteboard with a store is used on the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/plist/PlistValue.h"

namespace platform::ui {

struct PasteboardContents {
    std::vector<std::string> types;
    std::map<std::string, std::vector<std::uint8_t>> data;
    bool operator==(const PasteboardContents&) const = default;
};

class PasteboardStore {
public:
    virtual ~PasteboardStore() = default;
    virtual void publish(const PasteboardContents& contents) = 0;
    // What another process put there; none while this process's own contents are current.
    virtual std::optional<PasteboardContents> fetch() = 0;
};

class Pasteboard {
public:
    using Data = std::vector<std::uint8_t>;

    Pasteboard() = default;
    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

    // The process's general pasteboard (copy and paste).
    static Pasteboard& generalPasteboard();

    // Empties the pasteboard and declares the types its next contents will have; answers the new
    // change count. The owner is kept only to be told apart; it is not called.
    std::int64_t declareTypes_owner(const std::vector<std::string>& types, const void* owner);
    // Empties the pasteboard; answers the new change count.
    std::int64_t clearContents();
    std::int64_t changeCount() const;

    // False for a type that was not declared.
    bool setData_forType(Data data, const std::string& type);
    // Stored as an XML property list; false when the value cannot be stored.
    bool setPropertyList_forType(const PlistValue& value, const std::string& type);

    std::optional<Data> dataForType(const std::string& type) const;
    // None unless the data of the type is a property list.
    std::optional<PlistValue> propertyListForType(const std::string& type) const;

    // The first of `types` that the pasteboard holds data for; none when it holds none of them.
    std::optional<std::string> availableTypeFromArray(const std::vector<std::string>& types) const;
    // The declared types in declaration order.
    std::vector<std::string> types() const;

    // Not owned; nullptr for none.
    void setStore(PasteboardStore* store);

private:
    void publish() const;
    // Takes what another process put in the store; reads are const, the contents are a cache.
    void fetch() const;

    mutable std::mutex mutex_;
    mutable PasteboardContents contents_;
    mutable const void* owner_ = nullptr;
    mutable std::int64_t changeCount_ = 0;
    PasteboardStore* store_ = nullptr;
};

}  // namespace platform::ui
