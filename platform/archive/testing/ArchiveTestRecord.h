// A record-like class for archive tests and the fuzz target: every kind of keyed value, nested
// members as a set and a list of member numbers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/archive/KeyedArchive.h"

namespace platform::archive::testing {

class ArchiveTestRecord : public Archivable {
public:
    static constexpr const char* kClassName = "ArchiveTestRecord";
    // Registers the class with the unarchiver (once per process is enough).
    static void registerClass();

    std::string archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedArchiver& coder) const override;

    std::int32_t number = 0;
    std::optional<std::string> name;
    std::optional<std::string> indexKey;
    bool favorite = false;
    std::optional<std::vector<std::uint8_t>> picture;
    std::optional<PlistDate> timestamp;
    ArchivableList members;
    std::vector<std::int64_t> memIDList;
    ArchivablePtr company;  // a nested object of the same class
};

}  // namespace platform::archive::testing
