// The PPD API is what the dialog hands plug-ins, deprecated or not.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include "VRT-CocoaPDE/common/FaxUtilities.h"

#include <arpa/inet.h>
#include <cups/ppd.h>
#include <net/if.h>
#include <netdb.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "VRT-CocoaPDE/common/UtilityService.h"
#include "platform/help/HelpViewer.h"
#include "platform/identity/GroupDatabase.h"
#include "platform/identity/SystemRelease.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

namespace {

// Copies at most size − 1 bytes and terminates.
void copyTerminated(char* buffer, std::size_t size, const std::string& text) {
    const std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

bool isNumericAddress(const char* host) {
    in6_addr address{};
    return inet_pton(AF_INET, host, &address) == 1 || inet_pton(AF_INET6, host, &address) == 1;
}

bool isLinkLocal(const in6_addr& address) {
    return address.s6_addr[0] == 0xFE && (address.s6_addr[1] & 0xC0) == 0x80;
}

// The IPv6 text, with "%" and the scope's interface name for a link-local address when the
// whole, with its zero, fits in `size` bytes.
std::optional<std::string> ipv6Text(const sockaddr_in6& address, std::size_t size) {
    char text[INET6_ADDRSTRLEN];
    if (inet_ntop(AF_INET6, &address.sin6_addr, text, sizeof text) == nullptr) return std::nullopt;
    std::string result = text;
    char interface[IF_NAMESIZE];
    if (isLinkLocal(address.sin6_addr) &&
        if_indextoname(address.sin6_scope_id, interface) != nullptr &&
        result.size() + 1 + std::strlen(interface) + 1 <= size) {
        result += '%';
        result += interface;
    }
    return result;
}

}  // namespace

int CopyResolvedIPAddress(const char* host, char* buffer, std::size_t size) {
    if (host == nullptr || buffer == nullptr || size == 0) return 1;
    if (isNumericAddress(host)) {
        copyTerminated(buffer, size, host);
        return 0;
    }
    addrinfo* results = nullptr;
    if (getaddrinfo(host, nullptr, nullptr, &results) != 0) {
        std::fputs("CopyResolvedIPAddress - getaddrinfo failed.\n", stderr);
        return 1;
    }
    for (const addrinfo* r = results; r != nullptr; r = r->ai_next) {
        if (r->ai_family == AF_INET && r->ai_addr != nullptr) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(r->ai_addr);
            char text[INET_ADDRSTRLEN];
            if (inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) != nullptr &&
                std::strlen(text) < size) {
                copyTerminated(buffer, size, text);
                break;
            }
        } else if (r->ai_family == AF_INET6 && r->ai_addr != nullptr) {
            const auto text = ipv6Text(*reinterpret_cast<const sockaddr_in6*>(r->ai_addr), size);
            if (!text || text->size() >= size) continue;
            copyTerminated(buffer, size, *text);
            break;
        }
        std::fputs("CopyResolvedIPAddress - inet_ntop-IPv4 error.\n", stderr);
    }
    freeaddrinfo(results);
    return 0;
}

void RegisterHelpBook(const platform::BundleInfo* bundle) {
    if (bundle != nullptr) platform::help::AHRegisterHelpBookWithURL(bundle->path);
}

void GotoHelpPage2_105(ppd_file_s* ppd, const char* keyword, const platform::BundleInfo* bundle,
                       const std::string& page, const std::optional<std::string>& anchor) {
    if (bundle == nullptr) return;
    if (const ppd_attr_t* attr = ppdFindAttr_ALT(ppd, keyword);
        attr != nullptr && attr->value != nullptr) {
        if (auto named = infoDictionaryValue(*bundle, attr->value)) {
            if (named->asString() != nullptr) {
                platform::help::AHGotoPage(*named->asString(), page, anchor);
            }
            return;
        }
    }
    const auto bookKey = infoDictionaryText(*bundle, "CFBundleHelpBookName");
    if (!bookKey) return;
    const auto book = infoDictionaryText(*bundle, *bookKey);
    platform::help::AHGotoPage(book.value_or(*bookKey), page, anchor);
}

void GotoHelpPage2_106(ppd_file_s* ppd, const char* keyword, const platform::BundleInfo* bundle,
                       const std::string& folder, const std::optional<std::string>& page,
                       const std::optional<std::string>& anchor) {
    if (bundle == nullptr || !page) return;
    const ppd_attr_t* attr = ppdFindAttr_ALT(ppd, keyword);
    const std::string path = (attr != nullptr && attr->value != nullptr)
                                 ? std::string(attr->value) + "/" + *page
                                 : folder + "/" + *page;
    if (const auto book = infoDictionaryText(*bundle, "CFBundleHelpBookName")) {
        platform::help::AHGotoPage(*book, path, anchor);
    }
}

TextEncoding GetEncodingInfoFromPPD(ppd_file_s* ppd) {
    const ppd_attr_t* attr = ppdFindAttr_ALT(ppd, "ZRPrinterLanguageEncoding");
    const std::string value = (attr != nullptr && attr->value != nullptr) ? attr->value : "";
    if (value == "UTF-8") return kTextEncodingUTF8;
    if (value == "ISOLatin1") return kTextEncodingISOLatin1;
    if (value == "WindowsANSI") return kTextEncodingWindowsLatin1;
    return kTextEncodingShiftJIS_X0213;
}

std::optional<std::string> CopyPPDAttribute(ppd_file_s* ppd, const char* keyword) {
    const ppd_attr_t* attr = ppdFindAttr_ALT(ppd, keyword);
    if (attr == nullptr || attr->value == nullptr) return std::nullopt;
    return std::string(attr->value);
}

bool IsUserAdmin() {
    const passwd* entry = getpwuid(getuid());
    if (entry == nullptr || entry->pw_name == nullptr) return false;
    const std::string name(entry->pw_name, strnlen(entry->pw_name, 1023));
    return CheckUserGroups(name.c_str(), platform::identity::adminGroupName().c_str());
}

bool CheckUserGroups(const char* user, const char* group) {
    if (user == nullptr || group == nullptr) return false;
    auto& database = platform::identity::groupDatabase();
    const auto found = database.userNamed(user);
    if (found.status != platform::identity::LookupStatus::Found) return false;
    const auto named = database.groupNamed(group);
    if (named.status != platform::identity::LookupStatus::Found) return false;
    if (named.entry.id == found.entry.primaryGroup) return true;
    const auto& members = named.entry.members;
    return std::find(members.begin(), members.end(), user) != members.end();
}

int getOSMinorVersion() {
    static int minor = -1;
    if (minor != -1) return minor;
    const std::string release = platform::identity::systemRelease().substr(0, 16);
    const int major = std::atoi(release.c_str());
    if (major > 0) minor = major - 4;
    return minor;
}

int unicharLength(const std::uint16_t* buffer, int size) {
    if (buffer == nullptr || size < 2) return -1;
    for (int i = 0; i < size / 2; ++i) {
        if (buffer[i] == 0) return i;
    }
    return -1;
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
