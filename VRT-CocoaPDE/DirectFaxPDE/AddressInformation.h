// One fax recipient of the job, and one row of the picker's address-book lists and group
// member list (a group's number is the text "Group" and it carries its member ids).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

struct AddressInformation {
    std::string name;
    std::string phoneNumber;
    std::string company;
    std::string note;

    std::string valueForKey(const std::string& key) const {
        if (key == "name") return name;
        if (key == "phoneNumber") return phoneNumber;
        if (key == "company") return company;
        if (key == "note") return note;
        return {};
    }
};

inline constexpr char kGroupPhoneNumber[] = "Group";

struct AddressBookEntry {
    std::optional<std::uint16_t> id;  // individual entries only
    std::string name;
    std::string phoneNumber;
    std::optional<std::string> company;  // PC-fax entries only
    std::optional<std::string> note;
    std::optional<std::vector<std::uint16_t>> userIDList;  // groups only

    bool isGroup() const { return phoneNumber == kGroupPhoneNumber; }
    std::string valueForKey(const std::string& key) const {
        if (key == "name") return name;
        if (key == "phoneNumber") return phoneNumber;
        if (key == "company") return company.value_or("");
        if (key == "note") return note.value_or("");
        return {};
    }
};

// A PC-fax address file of the file list: the name shown and its full path.
struct PCFaxFileEntry {
    std::string name;
    std::string path;

    std::string valueForKey(const std::string& key) const {
        if (key == "name") return name;
        if (key == "path") return path;
        return {};
    }
};

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
