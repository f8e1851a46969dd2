// The system version the framework branches on, from the system release setting, and who the
// user is: administrator or not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trav {

constexpr std::uint32_t FourCharCode(const char (&code)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

inline constexpr std::uint32_t gestaltSystemVersion = FourCharCode("sysv");
inline constexpr std::uint32_t gestaltSystemVersionMajor = FourCharCode("sys1");
inline constexpr std::uint32_t gestaltSystemVersionMinor = FourCharCode("sys2");
inline constexpr std::uint32_t gestaltSystemVersionBugFix = FourCharCode("sys3");

// 0x1000 + ((16 × (major − 4)) & 0xFFF) + (minor & 0xF) of a "major.minor..." release text; a
// part that does not read as a positive number adds nothing ("11.4.2" is 0x1074).
std::int32_t SystemVersionFromRelease(std::string_view release);
// The version of the system release setting, read at the first call and held.
std::int32_t SystemVersion();

// 'sysv', 'sys1', 'sys2', 'sys3' -> 0 with the value; any other selector -> -1 with a line on
// the standard error stream and `*response` unchanged.
int Gestalt_ALT(std::uint32_t selector, std::int32_t* response);

// The named group is the user's primary group or lists the user; false, with a line on the
// standard error stream, when no such user exists.
bool CheckUserGroups(const std::string& user, const std::string& group);
// The user belongs to the administrators' group (MFP_ADMIN_GROUP); false on every failure,
// after logging it.
bool checkIfAdminUser(const char* user);
// checkIfAdminUser for the user the process runs as.
bool IsUserAdmin();

}  // namespace trav
