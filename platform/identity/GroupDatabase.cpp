/*
 * Answers user and group questions from the system's C library, or from another database while one
 * is installed; groupDatabase() picks between the two at each call. Both name lookups go through
 * one retry loop that turns the library's error codes into Found, Missing or Failed. Results own
 * their strings, so nothing points back into a lookup's buffer.
 */
#include "platform/identity/GroupDatabase.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform::identity {
namespace {

constexpr std::size_t kMaxBuffer = 1 << 20;

// Calls a reentrant getter, growing its buffer while it answers ERANGE.
template <class Entry, class Getter>
Lookup<Entry> lookUp(Getter&& get) {
    std::vector<char> buffer(1024);
    while (true) {
        const int error = get(buffer);
        if (error == 0) return {LookupStatus::Found, {}};
        // -1 is the getters' own mark for a call that worked but found no entry. The errno values
        // they pass on are positive, so the two cannot clash.
        if (error == -1) return {LookupStatus::Missing, {}};
        // The buffer doubles from 1024 bytes, at most ten times, up to 1048576; ERANGE at that
        // size counts as Failed.
        if (error != ERANGE || buffer.size() >= kMaxBuffer) return {LookupStatus::Failed, {}};
        buffer.resize(buffer.size() * 2);
    }
}

class SystemGroupDatabase final : public GroupDatabase {
public:
    void rewind() override { setgrent(); }

    Lookup<UserEntry> userNamed(std::string_view name) override {
        const std::string key(name);
        UserEntry entry;
        auto result = lookUp<UserEntry>([&](std::vector<char>& buffer) {
            passwd record{}, *found = nullptr;
            const int error =
                getpwnam_r(key.c_str(), &record, buffer.data(), buffer.size(), &found);
            if (error != 0) return error;
            if (found == nullptr) return -1;
            // The record's strings lie in buffer, which dies with lookUp, so they must be copied
            // here.
            entry = {record.pw_name, record.pw_gid};
            return 0;
        });
        result.entry = std::move(entry);
        return result;
    }

    Lookup<GroupEntry> groupNamed(std::string_view name) override {
        const std::string key(name);
        GroupEntry entry;
        auto result = lookUp<GroupEntry>([&](std::vector<char>& buffer) {
            group record{}, *found = nullptr;
            const int error =
                getgrnam_r(key.c_str(), &record, buffer.data(), buffer.size(), &found);
            if (error != 0) return error;
            if (found == nullptr) return -1;
            entry = {record.gr_name, record.gr_gid, {}};
            for (char** member = record.gr_mem; member != nullptr && *member != nullptr; ++member) {
                entry.members.emplace_back(*member);
            }
            return 0;
        });
        result.entry = std::move(entry);
        return result;
    }

    std::optional<std::vector<gid_t>> groupsOfUser(const UserEntry& user) override {
        std::vector<gid_t> groups(64);
        for (int attempt = 0; attempt < 8; ++attempt) {
            int count = static_cast<int>(groups.size());
            if (getgrouplist(user.name.c_str(), user.primaryGroup, groups.data(), &count) >= 0) {
                groups.resize(static_cast<std::size_t>(count));
                return groups;
            }
            // When the list is too small the call puts the needed number in count, say 90 for 64
            // slots, and the next attempt has that many. A failure that asks for no more room ends
            // the search. Attempts are bounded because memberships can grow between calls.
            if (count <= static_cast<int>(groups.size())) return std::nullopt;
            groups.resize(static_cast<std::size_t>(count));
        }
        return std::nullopt;
    }
};

GroupDatabase* installed = nullptr;

}  // namespace

std::string adminGroupName() {
    const char* name = std::getenv("MFP_ADMIN_GROUP");
    return name != nullptr && *name != '\0' ? std::string(name) : std::string("lpadmin");
}

GroupDatabase& groupDatabase() {
    static SystemGroupDatabase system;
    return installed != nullptr ? *installed : system;
}

// The pointer is not owned: the database must outlive its installation.
void setGroupDatabaseForTesting(GroupDatabase* database) { installed = database; }

}  // namespace platform::identity
