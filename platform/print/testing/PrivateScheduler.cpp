/*
 * Sets up a throwaway CUPS server for tests, runs cupsd as a child process and wraps the CUPS
 * command-line tools that talk to it. Starting goes in a fixed order: temporary folder, port,
 * directories and helper programs, configuration files, fork, then polling with lpstat until the
 * scheduler answers. The folder, port and pid fields carry the state; the commands reach the
 * scheduler through the address built from the port, and stopping uses the pid and the folder to
 * undo the start. Job options come back through a file in the folder rather than through CUPS.
 */
#include "platform/print/testing/PrivateScheduler.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/http/LoopbackListener.h"

namespace platform::print::testing {
namespace {

namespace fs = std::filesystem;

// The helpers the build puts beside the test binaries (see CMakeLists.txt).
std::string helper(const char* variable) {
    // An unset variable becomes an empty path; the copy in installProgram then fails and layOut
    // reports the missing helper.
    const char* path = std::getenv(variable);
    return path != nullptr ? path : std::string();
}

// Taken and given back at once: cupsd binds it a moment later.
int freeLoopbackPort() {
    const auto listener = platform::http::listenOnLoopback(0, false);
    // Zero doubles as the failure value, which start() tests before it lays anything out.
    if (!listener) return 0;
    ::close(listener->fd);
    return listener->port;
}

bool writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Copied, not linked: the scheduler runs only programs owned by its user and not writable by
// others.
bool installProgram(const std::string& from, const fs::path& to) {
    // With an error_code the copy reports failure by value instead of throwing. Mode 0755 lets lp
    // execute the program while only its owner may write it.
    std::error_code failed;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, failed);
    return !failed && ::chmod(to.c_str(), 0755) == 0;
}

std::string cupsdConf(const std::string& folder, int port) {
    std::ostringstream conf;
    // Two ways in: the TCP port that server() names and a socket inside the folder. Job history is
    // preserved so that jobAttributes() can still ask about a finished job, and the open policy
    // lets lpadmin add queues without a password.
    conf << "Listen 127.0.0.1:" << port << "\n"
         << "Listen " << folder << "/cups.sock\n"
         << "Browsing Off\nLogLevel debug\nPreserveJobHistory Yes\nPreserveJobFiles No\n"
         << "MaxJobs 0\nWebInterface No\nDefaultAuthType None\n"
         << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
         << "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
         << "</Policy>\n";
    return conf.str();
}

std::string cupsFilesConf(const std::string& folder, bool asRoot) {
    std::ostringstream conf;
    conf << "ServerRoot " << folder << "\nRequestRoot " << folder << "/spool\n"
         << "TempDir " << folder << "/tmp\nCacheDir " << folder << "/cache\n"
         << "StateDir " << folder << "/state\nAccessLog " << folder << "/log/access_log\n"
         << "ErrorLog " << folder << "/log/error_log\nPageLog " << folder << "/log/page_log\n"
         << "DataDir /usr/share/cups\nServerBin " << folder << "/bin\n"
         << "FileDevice Yes\nSandboxing Relaxed\n";
    // Root can switch to lp for the filters; an ordinary user cannot switch accounts, so the
    // configuration names the account and group already in use.
    if (asRoot) {
        conf << "User lp\nGroup lp\n";
    } else {
        const passwd* user = ::getpwuid(::getuid());
        const group* primary = ::getgrgid(::getgid());
        if (user != nullptr) conf << "User " << user->pw_name << "\n";
        if (primary != nullptr)
            conf << "Group " << primary->gr_name << "\nSystemGroup " << primary->gr_name << "\n";
    }
    return conf.str();
}

bool layOut(const std::string& folder, bool asRoot, std::string* error) {
    const fs::path root(folder);
    for (const char* sub : {"bin/daemon", "bin/filter", "bin/backend", "spool", "tmp", "cache",
                            "state", "log", "out", "ppd"}) {
        // A directory that already exists is no error here; only a failed creation ends the
        // layout.
        std::error_code failed;
        fs::create_directories(root / sub, failed);
        if (failed) {
            *error = "cannot make " + (root / sub).string();
            return false;
        }
    }
    std::error_code failed;
    // cupsd starts filters and backends through cups-exec below ServerBin, so the redirected bin
    // folder needs its own entry for it.
    fs::create_symlink("/usr/lib/cups/daemon/cups-exec", root / "bin/daemon/cups-exec", failed);
    fs::create_symlink("/usr/lib/cups/backend/ipp", root / "bin/backend/ipp", failed);
    if (!installProgram(helper("MFP_OPTDUMP_FILTER"), root / "bin/filter/optdump") ||
        !installProgram(helper("MFP_SOCKET_BACKEND"), root / "bin/backend/socket") ||
        !installProgram(helper("MFP_DNSSD_BACKEND"), root / "bin/backend/dnssd")) {
        *error = "the test filter and backends are not installed (MFP_OPTDUMP_FILTER...)";
        return false;
    }
    ::chmod(folder.c_str(), 0755);
    // mkdtemp makes the folder 0700; the 0755 set just above lets lp pass through it to the files
    // below.
    if (asRoot) {
        const passwd* lp = ::getpwnam("lp");
        const group* lpGroup = ::getgrnam("lp");
        if (lp == nullptr || lpGroup == nullptr) {
            *error = "no user lp";
            return false;
        }
        // These are the folders written to under the lp account: optdump puts its files in out,
        // for example. The others stay with root.
        for (const char* sub : {"out", "spool", "tmp", "cache"}) {
            if (::chown((root / sub).c_str(), lp->pw_uid, lpGroup->gr_gid) != 0) {
                *error = "cannot give " + std::string(sub) + " to lp";
                return false;
            }
        }
        ::chmod((root / "spool").c_str(), 0710);
    }
    return true;
}

}  // namespace

// Starts at most one scheduler per process. A failed start leaves its reason in the static string,
// so later calls return nullptr with the same reason and do not try again.
PrivateScheduler* PrivateScheduler::shared(std::string* error) {
    static PrivateScheduler* scheduler = nullptr;
    static std::string failure;
    if (scheduler == nullptr && failure.empty()) {
        auto made = std::unique_ptr<PrivateScheduler>(new PrivateScheduler());
        if (made->start(&failure)) {
            // Ownership passes to the static pointer, and the exit handler deletes it, which runs
            // stop().
            scheduler = made.release();
            std::atexit([] { delete scheduler; });
        }
    }
    if (scheduler == nullptr && error != nullptr) *error = failure;
    return scheduler;
}

PrivateScheduler::~PrivateScheduler() { stop(); }

std::string PrivateScheduler::server() const { return "127.0.0.1:" + std::to_string(port_); }

bool PrivateScheduler::start(std::string* error) {
    const bool asRoot = ::getuid() == 0;
    // mkdtemp replaces the X's in place, so this must be a writable array; afterwards it holds the
    // folder's path.
    char pattern[] = "/tmp/mfp-cupsd-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        *error = "no temporary folder";
        return false;
    }
    folder_ = pattern;
    port_ = freeLoopbackPort();
    if (port_ == 0) {
        *error = "no free loopback port";
        return false;
    }
    // The directories must exist before the files are written. layOut() sets its own message while
    // writeText() sets none, so an error still empty afterwards means that a configuration file
    // failed.
    if (!layOut(folder_, asRoot, error) ||
        !writeText(folder_ + "/cupsd.conf", cupsdConf(folder_, port_)) ||
        !writeText(folder_ + "/cups-files.conf", cupsFilesConf(folder_, asRoot))) {
        if (error->empty()) *error = "cannot write the scheduler's configuration";
        return false;
    }
    const std::string conf = folder_ + "/cupsd.conf", files = folder_ + "/cups-files.conf";
    // Taken before the fork, so the child can compare it with its actual parent.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        *error = "cannot start cupsd";
        return false;
    }
    if (pid_ == 0) {
        // Ends with the test process, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Had the parent died before prctl took effect, no signal would ever come; the changed
        // parent pid shows this. _exit skips the exit handlers and stdio buffers copied from the
        // test process.
        if (::getppid() != parent) ::_exit(1);
        const std::string log = folder_ + "/log/cupsd.out";
        if (std::freopen(log.c_str(), "w", stdout) == nullptr) ::_exit(1);
        ::dup2(STDOUT_FILENO, STDERR_FILENO);
        ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setenv("CUPS_SERVER", server().c_str(), 1);
    // A hundred attempts with 100 ms pauses give about ten seconds, plus the time lpstat itself
    // takes.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto status = command("lpstat", {"-r"});
        if (status.exitStatus == 0 && status.output.find("is running") != std::string::npos &&
            status.output.find("not") == std::string::npos) {
            return true;
        }
        int exited = 0;
        // A scheduler that has already exited is reaped here, and the pid is cleared so that
        // stop() cannot signal an unrelated process that was given the same number.
        if (::waitpid(pid_, &exited, WNOHANG) == pid_) {
            pid_ = -1;
            *error = "cupsd ended at start; see " + folder_ + "/log";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    *error = "cupsd did not answer; see " + folder_ + "/log";
    stop();
    return false;
}

void PrivateScheduler::stop() {
    // May run twice, here after a failed start and again from the destructor: the second time pid_
    // is -1 and the folder is normally gone.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // waitpid gives 0 while the child still runs, so this allows up to 50 × 100 ms, five
        // seconds, for an orderly end.
        for (int i = 0; i < 50 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // If the loop has reaped the child, this call returns -1, not 0, and no SIGKILL is sent.
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    // Setting MFP_KEEP_CUPSD to any value, even an empty one, leaves the folder and its logs in
    // place.
    if (!folder_.empty() && std::getenv("MFP_KEEP_CUPSD") == nullptr) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

platform::spawn::CaptureResult PrivateScheduler::command(
    const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::string>& environment) const {
    std::vector<std::string> all = {"CUPS_SERVER=" + server()};
    all.insert(all.end(), environment.begin(), environment.end());
    const std::string path = "/usr/bin/" + program;
    all.push_back(fs::exists(path) ? path : "/usr/sbin/" + program);
    all.insert(all.end(), args.begin(), args.end());
    return platform::spawn::runCapturingOutput("/usr/bin/env", all, std::chrono::seconds(30),
                                               1 << 20);
}

bool PrivateScheduler::addQueue(const std::string& name, const std::string& uri,
                                const std::string& ppd, std::string* output) const {
    // Position matters: -E after -p enables the queue and makes it accept jobs, whereas before -p
    // it would ask for encryption.
    const auto result = command("lpadmin", {"-p", name, "-E", "-v", uri, "-P", ppd});
    if (output != nullptr) *output = result.output;
    return result.exitStatus == 0;
}

std::optional<std::string> PrivateScheduler::jobAttributes(int jobId) const {
    const auto listed = command(
        "ipptool",
        {"-tv", "ipp://" + server() + "/jobs/" + std::to_string(jobId), "get-job-attributes.test"});
    if (listed.exitStatus != 0) return std::nullopt;
    return listed.output;
}

// Polls every 50 ms for the file optdump renames into place, so a file that opens is complete. A
// job without options gives an empty string, not nullopt. With a zero time-out the loop is not
// entered and the file is not looked for.
std::optional<std::string> PrivateScheduler::jobOptions(int jobId,
                                                        std::chrono::milliseconds timeout) const {
    const std::string path = folder_ + "/out/job-" + std::to_string(jobId) + ".options";
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

}  // namespace platform::print::testing
