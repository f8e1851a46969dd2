/*
 * Runs a throwaway slapd from a temporary folder and questions it with the OpenLDAP command-line
 * clients. start() writes the configuration, password and seed files, launches the server on a
 * probed port, waits until it answers and then loads the seed. The search methods build their
 * address from port_, so they need a successful start() first. stop(), also run by the destructor,
 * ends the child and deletes the folder; pid_ is -1 while there is no child to end.
 */
#include "Contavel/AddBookClass/Import/testing/MRVTestDirectory.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/spawn/ChildProcess.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr char kSlapd[] = "/usr/sbin/slapd";
constexpr char kLdapsearch[] = "/usr/bin/ldapsearch";
constexpr char kLdapadd[] = "/usr/bin/ldapadd";

// A port that was free a moment ago; slapd takes it right after.
int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The zeroed address leaves the port at 0, which asks the kernel to pick a free one;
    // getsockname() then reads back the choice. If either call fails, the result stays 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        // The port comes in network byte order: the bytes 0x05 0x6D become 1389.
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// Adds no final newline: the clients' -y option takes the whole file as the password, so a newline
// would become part of it.
bool writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// The rootdn and rootpw lines let the administrator bind while the database is still empty, which
// is how ldapadd can create the first entry.
std::string config(const std::string& folder) {
    return "include /etc/ldap/schema/core.schema\n"
           "include /etc/ldap/schema/cosine.schema\n"
           "include /etc/ldap/schema/inetorgperson.schema\n"
           "modulepath /usr/lib/ldap\n"
           "moduleload back_mdb\n"
           "pidfile " +
           folder +
           "/slapd.pid\n"
           "database mdb\n"
           "maxsize 10485760\n"
           "suffix \"dc=example,dc=com\"\n"
           "rootdn \"" +
           std::string(MRVTestDirectory::kAdmin) +
           "\"\n"
           "rootpw " +
           MRVTestDirectory::kAdminPassword +
           "\n"
           "directory " +
           folder + "/db\n";
}

}  // namespace

MRVTestDirectory::~MRVTestDirectory() { stop(); }

std::string MRVTestDirectory::url(bool ipv6) const {
    return std::string("ldap://") + (ipv6 ? "[::1]" : "127.0.0.1") + ":" + std::to_string(port_);
}

// After a failure the folder and perhaps a running child remain for stop() to clear. Call stop()
// before starting again, because folder_ is overwritten here.
bool MRVTestDirectory::start(const std::string& ldif, std::string* error) {
    char pattern[] = "/tmp/mrv-slapd-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return *error = "no temporary folder", false;
    folder_ = pattern;
    fs::create_directories(folder_ + "/db");
    const std::string conf = folder_ + "/slapd.conf";
    const std::string secret = folder_ + "/admin.secret";
    if (!writeFile(conf, config(folder_)) || !writeFile(secret, kAdminPassword) ||
        !writeFile(folder_ + "/seed.ldif", ldif)) {
        return *error = "cannot write the server's files", false;
    }
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    // Another test's server may take the port between the probe and the start: then ours
    // exits and the next port is tried.
    bool running = false;
    for (int attempt = 0; attempt < 3 && !running; ++attempt) {
        // Ends the child of an earlier attempt that kept running without answering.
        stopServer();
        port_ = freeLoopbackPort();
        const std::string listen = url(false) + "/ " + url(true) + "/";
        // -d 0 keeps the server in the foreground, so it is our child to stop.
        const auto child =
            platform::spawn::startKeepingSocket(kSlapd, {"-f", conf, "-h", listen, "-d", "0"}, 3);
        if (!child.started) return *error = "slapd does not start (scripts/install-deps.sh)", false;
        ::close(child.socket);
        pid_ = child.pid;
        const bool answered = waitUntilAnswering();
        // A server that lost the port exits at once; another one may have answered meanwhile.
        std::this_thread::sleep_for(200ms);
        // A returned pid means the child has ended and been reaped. Its number must be forgotten,
        // since the system may give it to another process.
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;  // exited: the port was taken
        running = answered && pid_ > 0;
    }
    if (!running) return *error = "slapd does not answer on port " + std::to_string(port_), false;
    const auto added = platform::spawn::runCapturingOutput(
        kLdapadd, {"-x", "-H", url(), "-D", kAdmin, "-y", secret, "-f", folder_ + "/seed.ldif"},
        20s, 1 << 20);
    if (added.exitStatus != 0) return *error = "ldapadd failed: " + added.output, false;
    return true;
}

// Asks for the server's root entry (empty base, scope base), which exists before any entry is
// seeded, pausing 100 ms between tries. It reads port_ through url(), so the port must be set
// first.
bool MRVTestDirectory::waitUntilAnswering() {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto probe = platform::spawn::runCapturingOutput(
            kLdapsearch, {"-x", "-H", url(), "-b", "", "-s", "base", "-LLL", "1.1"}, 5s, 1 << 16);
        if (probe.exitStatus == 0) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

void MRVTestDirectory::stopServer() {
    // Without this guard, kill() with -1 would signal every process this user may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        platform::spawn::waitForKeptChild(pid_, 10s);
        pid_ = -1;
    }
}

void MRVTestDirectory::stop() {
    stopServer();
    if (!folder_.empty()) {
        // The error code form keeps a failed deletion from throwing, which in the destructor would
        // end the program. Clearing the name afterwards makes a second stop() do nothing.
        std::error_code ec;
        fs::remove_all(folder_, ec);
        folder_.clear();
    }
}

std::string MRVTestDirectory::ldapsearch(const std::string& base, const std::string& scope,
                                         const std::string& filter,
                                         const std::vector<std::string>& attributes,
                                         int sizeLimit) const {
    // The filter must come after the options and before the attribute names. Unwrapped lines keep
    // a long name whole, which ldapsearchDNs() relies on. The exit status is dropped, so callers
    // see only the output.
    std::vector<std::string> args = {"-x",  "-H",           url(), "-b",
                                     base,  "-s",           scope, "-LLL",
                                     "-o",  "ldif-wrap=no", "-z",  std::to_string(sizeLimit),
                                     filter};
    args.insert(args.end(), attributes.begin(), attributes.end());
    return platform::spawn::runCapturingOutput(kLdapsearch, args, 20s, 1 << 20).output;
}

std::vector<std::string> MRVTestDirectory::ldapsearchDNs(const std::string& base,
                                                         const std::string& scope,
                                                         const std::string& filter) const {
    std::vector<std::string> names;
    // Asking for "1.1" requests no attributes, so the entries shrink to their dn lines.
    std::istringstream lines(ldapsearch(base, scope, filter, {"1.1"}));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("dn: ", 0) == 0) names.push_back(line.substr(4));
    }
    return names;
}

int MRVTestDirectory::ldapsearchBindStatus(const std::string& url, const std::string& dn,
                                           const std::string& password) const {
    const std::string file = folder_ + "/bind.secret";
    // Here -1 means that ldapsearch did not run at all. The file lies in the server's folder and
    // is deleted with it.
    if (!writeFile(file, password)) return -1;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    return platform::spawn::runCapturingOutput(
               kLdapsearch,
               {"-x", "-H", url, "-D", dn, "-y", file, "-b", "", "-s", "base", "-LLL", "1.1"}, 20s,
               1 << 16)
        .exitStatus;
}

std::string MRVTestDirectory::peopleLdif() {
    // Parents come before their children because ldapadd inserts in file order. The entries cover
    // several values per attribute (Ann), characters special in a search filter (odd), a very long
    // fax number (Carl), mail without fax (Dora) and neither of them (Eve and Finn). The raw
    // string keeps the backslash as written.
    return R"(dn: dc=example,dc=com
objectClass: dcObject
objectClass: organization
dc: example
o: Example

dn: ou=people,dc=example,dc=com
objectClass: organizationalUnit
ou: people

dn: ou=bare,dc=example,dc=com
objectClass: organizationalUnit
ou: bare

dn: cn=Ann Lee,ou=people,dc=example,dc=com
objectClass: inetOrgPerson
cn: Ann Lee
cn: Annie
sn: Lee
facsimileTelephoneNumber: 0311-1001
facsimileTelephoneNumber: 0311-1002
facsimileTelephoneNumber: 0311-1003
mail: ann@example.com
o: Acme
description: first note
description: second note

dn: cn=Bob Stone,ou=people,dc=example,dc=com
objectClass: inetOrgPerson
cn: Bob Stone
sn: Stone
facsimileTelephoneNumber: 0311-2001
mail: bob@example.com
o: Stone Ltd

dn: uid=odd,ou=people,dc=example,dc=com
objectClass: inetOrgPerson
uid: odd
cn: Odd (star*) back\slash
sn: Odd
facsimileTelephoneNumber: 0311-3001

dn: cn=Carl Long,ou=people,dc=example,dc=com
objectClass: inetOrgPerson
cn: Carl Long
sn: Long
facsimileTelephoneNumber: 012345678901234567890123456789012345678901234567890

dn: cn=Dora Mail,ou=people,dc=example,dc=com
objectClass: inetOrgPerson
cn: Dora Mail
sn: Mail
mail: dora@example.com

dn: cn=Eve Plain,ou=bare,dc=example,dc=com
objectClass: person
cn: Eve Plain
sn: Plain

dn: cn=Finn Plain,ou=bare,dc=example,dc=com
objectClass: person
cn: Finn Plain
sn: Plain
)";
}
