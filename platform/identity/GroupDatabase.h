// The user and group database as the administrator test asks it: a user's primary group, a
// group's members, and every group a user belongs to. The system database answers through
// getpwnam_r, getgrnam_r and getgrouplist; tests install a double.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::identity {

// The group whose members are administrators: $MFP_ADMIN_GROUP when set and non-empty, else
// "lpadmin", the group Debian lets manage printers.
std::string adminGroupName();

enum class LookupStatus { Found, Missing, Failed };

struct UserEntry {
    std::string name;
    gid_t primaryGroup = 0;
};

struct GroupEntry {
    std::string name;
    gid_t id = 0;
    std::vector<std::string> members;
};

template <class T>
struct Lookup {
    LookupStatus status = LookupStatus::Missing;
    T entry{};
};

class GroupDatabase {
public:
    virtual ~GroupDatabase() = default;
    // Starts the group enumeration over (setgrent).
    virtual void rewind() = 0;
    virtual Lookup<UserEntry> userNamed(std::string_view name) = 0;
    virtual Lookup<GroupEntry> groupNamed(std::string_view name) = 0;
    // Every group of the user, the primary one included; none when it cannot be had.
    virtual std::optional<std::vector<gid_t>> groupsOfUser(const UserEntry& user) = 0;
};

// The database in use: the system's, or the one a test installed.
GroupDatabase& groupDatabase();
// nullptr puts the system's back.
void setGroupDatabaseForTesting(GroupDatabase* database);

}  // namespace platform::identity
