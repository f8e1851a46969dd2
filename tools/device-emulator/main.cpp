// device-emulator: plays the scanner device over HTTP until SIGINT or SIGTERM, on loopback or
// on the addresses given, and can announce itself over mDNS. The first lines on standard output
// name the addresses and the port; every command received is logged.
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tools/device-emulator/HttpFrontEnd.h"
#include "tools/device-emulator/MdnsPublisher.h"
#include "tools/device-emulator/OptionValues.h"

using namespace device_emulator;

namespace {

// Goes to standard error, so standard output carries only the listening and announcement lines.
void usage() {
    std::fputs(
        "usage: device-emulator [options]\n"
        "  --port N               listen on port N (default: a free port)\n"
        "  --ipv6                 listen on ::1 instead of 127.0.0.1\n"
        "  --listen ADDRESS       listen on this numeric address (repeatable); IPv6 link-local\n"
        "                         with its zone, e.g. fe80::1%eth0\n"
        "  --mdns                 announce the service over mDNS (needs the Avahi daemon)\n"
        "  --model FILE           the model file (default: testdata/emulator/model.plist)\n"
        "  --password TEXT        scan password ReserveUnit must carry (default: any)\n"
        "  --password-file FILE   the same, read from the first line of FILE\n"
        "  --key default|I|K      command key of the model\n"
        "  --abook-password N     address-book password (32-bit number; default: any)\n"
        "  --h1-encode            address-book passwords arrive scrambled\n"
        "  --abook FILE           address-book image, loaded at start, saved on change\n"
        "  --abook-capacity ID=N  maximum entries of an info id (repeatable)\n"
        "  --pab-contention       address book busy while reserved, device busy while scanning\n"
        "  --fax-job-reserved     a fax job is reserved: address-book writes answer data in use\n"
        "  --pab-checksum none|right|wrong  header-1 checksum of address-book replies\n"
        "  --pab-version 0|1      version of the address-book reply blocks (default 1)\n"
        "  --strict-abook-path    address-book commands only on aio-svc/abook\n"
        "  --lock LIST            locked kinds of the password lock: admin,fax,scan\n"
        "  --admin-password N     password of security check 1 while admin is locked\n"
        "  --fax-password N       password of security check 2 while fax is locked\n"
        "  --product-padding P    Inquiry name field padding: zeros (default) or spaces\n"
        "  --inquiry-length N     Inquiry reply body length (default 96)\n"
        "  --reply-data FORM      reply Data element: prefixed (default) or unprefixed\n"
        "  --image FILE           page image (binary PNM, P5 or P6); default: test pattern\n"
        "  --sheets N             sheets in the feeder (default 1)\n"
        "  --block-rows N         rows per raw or VELL block (default: whole page)\n"
        "  --no-block-size        ReadBlockHeader leaves the compressed size 0\n"
        "  --formats LIST         supported forms, e.g. raw,vell,jpeg (default: all)\n"
        "  --jpeg-quality Q       JPEG quality 1-100 (default 85)\n"
        "  --jpeg-size-change W,H JPEG pages W pixels wider and H taller (negative: smaller)\n"
        "                         than the window\n"
        "  --back-side-direction N  back-side direction code 0-3 in the device capacity\n"
        "  --no-feeder            flatbed only\n"
        "  --simplex              feeder without two-sided scanning\n"
        "  --product NAME         product name of the Inquiry reply\n"
        "  --setting-page HEX     scan setting page (ModeSense 0x21), at least 32 bytes\n"
        "  --extended-page HEX    extended scan setting page (ModeSense 0x22)\n"
        "  --fault RULE           a fault rule (repeatable), see README.md\n"
        "  --script FILE          fault rules, one per line\n"
        "  --log FILE             command log to FILE instead of standard error\n",
        stderr);
}

// False only when the file cannot be opened; an empty file gives true and an empty string. Binary
// mode leaves line ends as they are, so callers that want a single line must cut it themselves.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The interface index of a numeric address: its zone for IPv6, the interface holding it for
// IPv4; 0 when none is found.
unsigned interfaceOf(const std::string& address) {
    addrinfo hints{};
    // Only numeric addresses are accepted, so no name lookup can block here; a host name fails and
    // gives 0. The family stays unspecified, which lets one call take IPv4 and IPv6.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return 0;
    // Frees the result on each of the returns below.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> info(found, &::freeaddrinfo);
    if (info->ai_family == AF_INET6) {
        // The zone has already been turned into an index: fe80::1%eth0 gives that of eth0, while
        // ::1 without a zone gives 0.
        return reinterpret_cast<const sockaddr_in6*>(info->ai_addr)->sin6_scope_id;
    }
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return 0;
    unsigned index = 0;
    // Both sides of the comparison below are in network byte order, so no conversion is needed.
    const auto want = reinterpret_cast<const sockaddr_in*>(info->ai_addr)->sin_addr.s_addr;
    for (const ifaddrs* i = list; i != nullptr && index == 0; i = i->ifa_next) {
        // An interface without an address has a null ifa_addr, which must be tested before the
        // family is read.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
        if (reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == want) {
            index = ::if_nametoindex(i->ifa_name);
        }
    }
    ::freeifaddrs(list);
    return index;
}

// The interface all listening addresses share, or 0 (every interface).
unsigned publishingInterface(const std::vector<std::string>& addresses) {
    unsigned common = addresses.empty() ? 0 : interfaceOf(addresses.front());
    for (const auto& address : addresses) {
        if (interfaceOf(address) != common) return 0;
    }
    return common;
}

}  // namespace

// Reads the options into one EmulatorConfig, then starts the device, an HTTP front end per address
// and, if asked, the mDNS announcement, and sleeps until a signal. The exit status is 2 for a bad
// option or a failed start and 0 after a signal or --help.
int main(int argc, char** argv) {
    // The model file gives the defaults of the configuration, so it is chosen first.
    for (int i = 1; i + 1 < argc; ++i) {
        // The last argument of 1 overwrites an existing value, so the option beats the caller's
        // environment and the last --model on the line wins.
        if (std::string(argv[i]) == "--model") ::setenv("MFP_EMULATOR_MODEL", argv[i + 1], 1);
    }
    std::string modelError;
    const auto model = loadEmulatorModel(emulatedModelPath(), &modelError);
    if (!model) {
        std::fprintf(stderr, "device-emulator: %s\n", modelError.c_str());
        return 2;
    }
    EmulatorConfig config;
    unsigned long long port = 0;
    bool ipv6 = false;
    bool mdns = false;
    // Kept outside config because the HTTP front ends take this setting, not the DeviceEmulator.
    bool unprefixedReplyData = false;
    std::vector<std::string> listen;
    std::string logPath;
    // Returns the exit status, so a failing option can print its message and leave main in one
    // statement.
    auto bad = [](const std::string& message) {
        std::fprintf(stderr, "device-emulator: %s\n", message.c_str());
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // Steps i onto the value, so the loop does not read it again as an option. It checks no
        // bound itself: it may be called only in branches after the hasValue test, and once per
        // option.
        auto value = [&]() -> const char* { return argv[++i]; };
        unsigned long long n = 0;
        // Options without a value must be tested before the hasValue check, or they would be
        // refused as the last argument. A new flag belongs in this first group.
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (arg == "--ipv6") {
            ipv6 = true;
        } else if (arg == "--mdns") {
            mdns = true;
        } else if (arg == "--pab-contention") {
            config.pabContention = true;
        } else if (arg == "--fax-job-reserved") {
            config.faxJobReserved = true;
        } else if (arg == "--strict-abook-path") {
            config.strictAbookPath = true;
        } else if (arg == "--h1-encode") {
            config.h1Encoded = true;
        } else if (arg == "--no-block-size") {
            config.blockSizeKnown = false;
        } else if (arg == "--no-feeder") {
            config.hasFeeder = false;
        } else if (arg == "--simplex") {
            config.duplex = false;
        } else if (!hasValue) {
            // An unknown option in last place also ends up here, which is why the message names
            // both causes.
            usage();
            return bad("unknown option or missing value: " + arg);
        } else if (arg == "--model") {
            // The call is still needed to skip the file name, which would otherwise be taken for
            // an unknown option.
            value();  // taken above
        } else if (arg == "--listen") {
            // Order matters: the first address listed decides the port for the others.
            listen.push_back(value());
        } else if (arg == "--port") {
            // The limit of 65535 lets port be narrowed to 16 bits later without loss. Without this
            // option it stays 0, which asks for a free port.
            if (!parseUnsignedValue(value(), 65535, port)) return bad("bad --port");
        } else if (arg == "--password") {
            config.scanPassword = value();
        } else if (arg == "--password-file") {
            std::string text;
            if (!readFile(value(), text)) return bad("cannot read the password file");
            // Cuts at the first CR or LF, so a file holding "abc\r\n" gives "abc". With no line
            // end find_first_of returns npos and the whole text is taken.
            config.scanPassword = text.substr(0, text.find_first_of("\r\n"));
        } else if (arg == "--key") {
            const std::string key = value();
            if (key == "default")
                config.key = KeyChoice::Default;
            else if (key == "I")
                config.key = KeyChoice::I;
            else if (key == "K")
                config.key = KeyChoice::K;
            else
                return bad("--key takes default, I or K");
        } else if (arg == "--abook-password") {
            // The limit is the largest 32-bit number, so the cast below loses nothing.
            if (!parseUnsignedValue(value(), 0xFFFFFFFFull, n)) return bad("bad --abook-password");
            config.abookPassword = static_cast<std::uint32_t>(n);
        } else if (arg == "--abook") {
            config.abookFile = value();
        } else if (arg == "--admin-password" || arg == "--fax-password") {
            // Both passwords share one range and one parse; the conditional below only picks the
            // field to assign.
            if (!parseUnsignedValue(value(), 0xFFFFFFFFull, n)) return bad("bad " + arg);
            (arg == "--admin-password" ? config.adminPassword : config.faxPassword) =
                static_cast<std::uint32_t>(n);
        } else if (arg == "--lock") {
            // Commas at both ends let each word be searched for as a whole: "admin,scan" becomes
            // ",admin,scan,", which sets elements 0 and 2 and gives {1, 0, 1, 0}. A word such as
            // "administrator" does not match.
            const std::string list = std::string(",") + value() + ",";
            // Starts from nothing locked, so a second --lock replaces the first instead of adding
            // to it. Words not looked for below are ignored, and the fourth element stays 0.
            config.lockInfo = {0, 0, 0, 0};
            if (list.find(",admin,") != std::string::npos) config.lockInfo[0] = 1;
            if (list.find(",fax,") != std::string::npos) config.lockInfo[1] = 1;
            if (list.find(",scan,") != std::string::npos) config.lockInfo[2] = 1;
        } else if (arg == "--abook-capacity") {
            const std::string spec = value();
            // Splits at the first equals sign: "3=500" gives id 3 and limit 500. The limits 7 and
            // 65535 passed to the parser fit the 8-bit and 16-bit casts below.
            const auto equals = spec.find('=');
            unsigned long long id = 0, limit = 0;
            if (equals == std::string::npos ||
                !parseUnsignedValue(spec.substr(0, equals).c_str(), 7, id) ||
                !parseUnsignedValue(spec.substr(equals + 1).c_str(), 65535, limit)) {
                return bad("--abook-capacity takes ID=N");
            }
            // Entries are appended in command-line order, and a repeated id is not merged here.
            config.abookCapacities.emplace_back(static_cast<std::uint8_t>(id),
                                                static_cast<std::uint16_t>(limit));
        } else if (arg == "--pab-checksum") {
            const std::string mode = value();
            if (mode == "none")
                config.pabChecksum = ReplyChecksum::None;
            else if (mode == "right")
                config.pabChecksum = ReplyChecksum::Right;
            else if (mode == "wrong")
                config.pabChecksum = ReplyChecksum::Wrong;
            else
                return bad("--pab-checksum takes none, right or wrong");
        } else if (arg == "--pab-version") {
            if (!parseUnsignedValue(value(), 1, n)) return bad("--pab-version takes 0 or 1");
            config.pabVersion = static_cast<std::uint8_t>(n);
        } else if (arg == "--product-padding") {
            const std::string padding = value();
            if (padding != "zeros" && padding != "spaces")
                return bad("--product-padding takes zeros or spaces");
            // The check above leaves just two words, so anything but "spaces" means zeros here.
            config.productPadding = padding == "spaces" ? ' ' : '\0';
        } else if (arg == "--reply-data") {
            const std::string form = value();
            if (form != "prefixed" && form != "unprefixed")
                return bad("--reply-data takes prefixed or unprefixed");
            // Only noted for now; each front end gets it when it is created below.
            unprefixedReplyData = form == "unprefixed";
        } else if (arg == "--inquiry-length") {
            if (!parseUnsignedValue(value(), 96, n)) return bad("bad --inquiry-length");
            config.inquiryLength = static_cast<std::size_t>(n);
        } else if (arg == "--image") {
            std::string error;
            auto image = ImageSource::fromPnmFile(value(), &error);
            // The image is read while the options are parsed, so an unreadable file ends the
            // program before a port is opened.
            if (!image) return bad(error);
            config.image = std::move(*image);
        } else if (arg == "--sheets") {
            if (!parseUnsignedValue(value(), 100000, n)) return bad("bad --sheets");
            config.sheets = static_cast<std::uint32_t>(n);
        } else if (arg == "--block-rows") {
            if (!parseUnsignedValue(value(), 1000000, n)) return bad("bad --block-rows");
            config.blockRows = static_cast<std::uint32_t>(n);
        } else if (arg == "--formats") {
            const std::string list = std::string(",") + value() + ",";
            // The list replaces the default instead of adding to it. Each known word sets one bit,
            // so "raw,jpeg" gives 1 | 4 = 5; a list with no known word leaves 0 and is refused.
            config.formats = 0;
            if (list.find(",raw,") != std::string::npos) config.formats |= 1;
            if (list.find(",vell,") != std::string::npos) config.formats |= 2;
            if (list.find(",jpeg,") != std::string::npos) config.formats |= 4;
            if (config.formats == 0) return bad("--formats takes raw, vell and jpeg");
        } else if (arg == "--jpeg-quality") {
            // The parser is given only an upper limit, so zero has to be refused separately.
            if (!parseUnsignedValue(value(), 100, n) || n == 0) return bad("bad --jpeg-quality");
            config.jpegQuality = static_cast<int>(n);
        } else if (arg == "--jpeg-size-change") {
            const std::string text = value();
            char* end = nullptr;
            // For "16,-8" the first strtol yields 16 and stops at the comma; the second starts
            // behind it, yields -8 and stops at the terminating zero.
            const long width = std::strtol(text.c_str(), &end, 10);
            const bool comma = *end == ',';
            // Without a comma the second number is not parsed, because end may already be at the
            // terminating zero and end + 1 would lie past the string.
            const long height = comma ? std::strtol(end + 1, &end, 10) : 0;
            // Text after the second number is refused, and the bound of 100000 either way keeps
            // both values well inside 32 bits.
            if (!comma || *end != '\0' || std::labs(width) > 100000 || std::labs(height) > 100000)
                return bad("--jpeg-size-change takes W,H");
            config.jpegSizeChange[0] = static_cast<std::int32_t>(width);
            config.jpegSizeChange[1] = static_cast<std::int32_t>(height);
        } else if (arg == "--back-side-direction") {
            if (!parseUnsignedValue(value(), 3, n)) return bad("bad --back-side-direction");
            config.backSideDirection = static_cast<std::uint8_t>(n);
        } else if (arg == "--product") {
            config.productName = value();
        } else if (arg == "--setting-page") {
            // The size is tested only after a successful parse, so it counts decoded bytes, not
            // hexadecimal digits.
            if (!parseHexBytes(value(), config.settingPage) || config.settingPage.size() < 32) {
                return bad("--setting-page takes at least 32 bytes in hexadecimal");
            }
        } else if (arg == "--extended-page") {
            if (!parseHexBytes(value(), config.extendedPage)) return bad("bad --extended-page");
        } else if (arg == "--fault") {
            std::string error;
            auto rule = parseFaultRule(value(), &error);
            if (!rule) return bad(error);
            // Rules from --fault and --script go into one list, in the order the options appear on
            // the command line.
            config.faults.push_back(std::move(*rule));
        } else if (arg == "--script") {
            std::string text, error;
            if (!readFile(value(), text)) return bad("cannot read the fault script");
            auto rules = parseFaultScript(text, &error);
            if (!rules) return bad(error);
            // The script's rules are added behind those already present, so several scripts and
            // single rules can be combined.
            config.faults.insert(config.faults.end(), rules->begin(), rules->end());
        } else if (arg == "--log") {
            logPath = value();
        } else {
            usage();
            return bad("unknown option: " + arg);
        }
    }

    std::FILE* log = stderr;
    if (!logPath.empty()) {
        // Opened only after all options have been accepted, so a bad command line creates no file.
        // Append mode keeps the log of earlier runs.
        log = std::fopen(logPath.c_str(), "a");
        if (log == nullptr) return bad("cannot open the log file");
    }

    // Signals are taken by sigwait below; block them before any thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit this mask. A thread with the signals unblocked could receive SIGINT with
    // its default action, which would end the process before the servers are stopped.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // The configuration is moved away here, so config must not be read after this line.
    DeviceEmulator device(std::move(config));
    // The listener keeps a copy of the log pointer, so the file has to stay open for as long as
    // commands can arrive.
    device.setCommandListener([log](const CommandRecord& record) {
        std::fprintf(log, "%s\n", record.line().c_str());
        // Flushing after each record lets the log be followed live and keeps it complete if the
        // process is killed.
        std::fflush(log);
    });
    // --ipv6 only chooses the default address; it has no effect once --listen is given.
    if (listen.empty()) listen.push_back(ipv6 ? "::1" : "127.0.0.1");
    // Declared after device, to which the front ends are bound, so that they are destroyed before
    // it.
    std::vector<std::unique_ptr<HttpFrontEnd>> servers;
    std::uint16_t bound = static_cast<std::uint16_t>(port);
    for (const auto& address : listen) {
        // Every address gets the port of the first, so one announcement covers them all.
        servers.push_back(std::make_unique<HttpFrontEnd>(device));
        servers.back()->setUnprefixedReplyData(unprefixedReplyData);
        std::string error;
        // Without --port the first address is started with 0 and might get 49200; the second is
        // then asked for 49200 too. One address that fails to start ends the program.
        const auto at = servers.back()->startOn(address, bound, &error);
        if (!at) return bad(error);
        bound = *at;
        std::printf("listening on %s port %u\n", address.c_str(), bound);
    }
    // Standard output is fully buffered when it is a pipe; without the flush a program waiting for
    // the port would not see these lines.
    std::fflush(stdout);
    MdnsPublisher publisher;
    if (mdns) {
        std::string error;
        // Runs after the loop above because it needs the final port. Addresses on different
        // interfaces give interface 0, so the announcement goes out on all of them.
        const bool started = publisher.start(
            *model, publishingInterface(listen), bound,
            [](const std::string& name) {
                std::printf("announced as %s\n", name.c_str());
                std::fflush(stdout);
            },
            &error);
        if (!started) return bad(error);
    }

    int signal = 0;
    // The main thread sleeps here. A signal that came during startup is still pending, since it
    // was blocked, and makes this return at once.
    sigwait(&signals, &signal);
    // The servers stop before the log is closed, because commands they pass to the device are
    // written to it by the listener.
    for (auto& server : servers) server->stop();
    // Standard error is not ours to close; only a file opened above is.
    if (log != stderr) std::fclose(log);
    return 0;
}
