/*
 * Fills caller-supplied buffers with the code set, the host name and the login name. The names
 * come through gNames, which points to the system source unless a test has replaced it.
 * writeLimited does the clearing, cutting and copying for all three calls, and the host name falls
 * back to a text built from the login name.
 */
#include "Common/comKorvalenNdLoomfieldScannerMRVScanUserInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "Logger/Logger.h"

namespace {

class SystemNameSource final : public comKorvalenNdLoomfieldScannerMRVScanUserInfo::NameSource {
public:
    std::optional<std::string> hostName() override {
        // Room for the longest host name: a longer one would fail here instead of being cut.
        char name[HOST_NAME_MAX + 1] = {};
        if (::gethostname(name, sizeof name - 1) != 0) return std::nullopt;
        return std::string(name);
    }
    std::string loginName() override {
        passwd entry{};
        passwd* found = nullptr;
        std::vector<char> text(16384);
        // A return of 0 with found still null means that the user has no entry. The entry's
        // strings lie inside text, so pw_name is copied into the returned string before text goes
        // away.
        if (::getpwuid_r(::geteuid(), &entry, text.data(), text.size(), &found) != 0 ||
            found == nullptr || found->pw_name == nullptr) {
            return {};
        }
        return found->pw_name;
    }
};

SystemNameSource gSystemNames;
// Read without a lock, so switch the source only while no other thread is asking for names.
comKorvalenNdLoomfieldScannerMRVScanUserInfo::NameSource* gNames = &gSystemNames;

// Clears size + 1 bytes and writes the text cut to size bytes; true when something was written.
bool writeLimited(char* buffer, std::size_t size, const std::string& text) {
    if (buffer == nullptr) return false;
    // Zeroing the extra byte supplies the terminator, and a call that finds no text leaves an
    // empty string.
    std::memset(buffer, 0, size + 1);
    const auto cut = comKorvalenNdLoomfieldScannerMRVStringUtility::
        stringByLimitString_numberOfUtf8ByteMaxLength(text, size);
    if (!cut || cut->empty()) return false;
    std::memcpy(buffer, cut->data(), cut->size());
    return true;
}

}  // namespace

void comKorvalenNdLoomfieldScannerMRVScanUserInfo::setNameSourceForTesting(NameSource* source) {
    gNames = source != nullptr ? source : &gSystemNames;
}

bool comKorvalenNdLoomfieldScannerMRVScanUserInfo::GetCodeSet_withBufferSize(char* buffer,
                                                                             std::size_t size) {
    return writeLimited(buffer, size, "UTF-8");
}

bool comKorvalenNdLoomfieldScannerMRVScanUserInfo::GetHostName_withBufferSize(char* buffer,
                                                                              std::size_t size) {
    if (buffer == nullptr) return false;
    std::memset(buffer, 0, size + 1);
    const std::optional<std::string> host = gNames->hostName();
    if (host && !host->empty() && writeLimited(buffer, size, *host)) return true;
    MRV_LOG_ERROR(host ? "gethostname return empty string" : "gethostname return false");
    const std::string login = gNames->loginName();
    // The suffix counts towards the limit: with size 12, login "abcd" gives "abcd's compu".
    if (!login.empty() && writeLimited(buffer, size, login + "'s computer")) return true;
    MRV_LOG_ERROR("can not create hostName");
    return false;
}

bool comKorvalenNdLoomfieldScannerMRVScanUserInfo::GetLoginName_withBufferSize(char* buffer,
                                                                               std::size_t size) {
    return writeLimited(buffer, size, gNames->loginName());
}
