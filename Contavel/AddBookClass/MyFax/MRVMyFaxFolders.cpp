/*
 * Works out two things from which folder paths are built: a path with its last components cut off,
 * done purely on the text, and the login name of the user who runs the process.
 */
#include "Contavel/AddBookClass/MyFax/MRVMyFaxFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

std::function<std::optional<std::string>()>& loginNameLookup() {
    static std::function<std::optional<std::string>()> lookup;
    return lookup;
}

std::optional<std::string> userDatabaseLoginName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 does not mean an entry was found, so the pointers are checked too.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_name == nullptr || *found->pw_name == '\0') {
        return std::nullopt;
    }
    return std::string(found->pw_name);
}

}  // namespace

std::string mrvDeletingLastPathComponents(std::string_view path, int count) {
    std::string folder(path);
    for (int i = 0; i < count; ++i) {
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        const auto slash = folder.rfind('/');
        if (slash == std::string::npos) return {};
        // The root slash stays: "/a" with one component removed gives "/", and further rounds
        // leave "/" unchanged.
        folder.erase(slash == 0 ? 1 : slash);
    }
    return folder;
}

std::optional<std::string> mrvLoginNameOfRealUser() {
    if (const auto& lookup = loginNameLookup()) return lookup();
    return userDatabaseLoginName();
}

void mrvSetLoginNameLookupForTesting(std::function<std::optional<std::string>()> lookup) {
    loginNameLookup() = std::move(lookup);
}
