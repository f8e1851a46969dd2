// A private directory server for the LDAP tests: slapd on a loopback port chosen at run time
// (IPv4 and IPv6), a temporary database seeded with ldapadd, stopped when the object goes. The
// ldapsearch client is the oracle that the tests compare our searches with.
#pragma once

#include <string>
#include <vector>

class MRVTestDirectory {
public:
    // The base of the seeded entries, the base of entries without any imported attribute, and
    // the administrator that may bind with `kAdminPassword`.
    static constexpr char kPeople[] = "ou=people,dc=example,dc=com";
    static constexpr char kBare[] = "ou=bare,dc=example,dc=com";
    static constexpr char kAdmin[] = "cn=admin,dc=example,dc=com";
    static constexpr char kAdminPassword[] = "test-only-directory-secret";

    MRVTestDirectory() = default;
    ~MRVTestDirectory();
    MRVTestDirectory(const MRVTestDirectory&) = delete;
    MRVTestDirectory& operator=(const MRVTestDirectory&) = delete;

    // Starts the server and adds `ldif`; false with the reason when that fails.
    bool start(const std::string& ldif, std::string* error);
    void stop();
    int port() const { return port_; }
    std::string url(bool ipv6 = false) const;

    // The distinguished names an anonymous ldapsearch finds, in the server's order, for a
    // base, a scope ("one" or "sub") and a filter.
    std::vector<std::string> ldapsearchDNs(const std::string& base, const std::string& scope,
                                           const std::string& filter) const;
    // ldapsearch's LDIF output (-LLL, unwrapped) of the same search with the named attributes
    // and a size limit.
    std::string ldapsearch(const std::string& base, const std::string& scope,
                           const std::string& filter, const std::vector<std::string>& attributes,
                           int sizeLimit = 1000) const;

    // ldapsearch's exit status for a simple bind (49 for a wrong password, 255 when the server
    // cannot be reached), the password handed over in a file.
    int ldapsearchBindStatus(const std::string& url, const std::string& dn,
                             const std::string& password) const;

    // The entries every LDAP test starts from.
    static std::string peopleLdif();

private:
    bool waitUntilAnswering();
    void stopServer();
    std::string folder_;
    int port_ = 0;
    int pid_ = -1;
};
