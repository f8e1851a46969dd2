// Test driver of the address book's platform services.
//   abook [--domain D] defaults get KEY
//   abook [--domain D] defaults set KEY VALUE [--int|--bool]
//   abook [--domain D] defaults remove KEY
//   abook keychain get|set|delete SERVICE ACCOUNT     (set reads the password on stdin)
//   abook archive [--kind K NUMBER NAME VALUE]... --out FILE
//   abook decode FILE
//   abook dump --net ADDR|--usb LOCATION [--bulk|--entries] [--sec N --password P]
//   abook load LISTING --net ADDR|--usb LOCATION [--bulk|--entries] [--sec N --password P]
//   abook pxd-read FILE | restore FILE | csv-import --kind K FILE | vcard-import --to K FILE
//   abook pxd-write FILE SOURCE | backup FILE SOURCE [--signature-flag N]
//   abook csv-export --kind K FILE SOURCE
//         (SOURCE: --from LISTING, or the device options of dump)
//   abook read|status|certify --net ADDR|--usb LOCATION [--flags F] [--pab-version V]
//         [--password P] [--answers FILE]; abook update LISTING with the same options
//   abook myfax-links [--file NAME]
//   abook ldap-search --to KIND [--keyword K]
// The whole command line also goes to the user defaults, so "-KEY VALUE" overrides a stored
// value as it would for the editor.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "Common/MRVSecureWipe.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/keychain/Keychain.h"
#include "tools/abook/AbookArchive.h"
#include "tools/abook/AbookDevice.h"
#include "tools/abook/AbookFacade.h"
#include "tools/abook/AbookFiles.h"
#include "tools/abook/AbookLdap.h"
#include "tools/abook/AbookMyFax.h"

namespace {

constexpr const char* kEditorDomain = "com.korvalen.nd.loomfield.app.ContavelZU";
constexpr std::size_t kMaxPasswordBytes = 4096;

int usage() {
    std::fputs(
        "usage: abook [--domain D] defaults get KEY\n"
        "       abook [--domain D] defaults set KEY VALUE [--int|--bool]\n"
        "       abook [--domain D] defaults remove KEY\n"
        "       abook keychain get|set|delete SERVICE ACCOUNT\n"
        "       abook archive [--kind K NUMBER NAME VALUE]... --out FILE\n"
        "         K: fax, email, server, myfax (VALUE the address), contact (FAX/MAIL),\n"
        "            fax-group, email-group, myfax-group (VALUE member numbers, 3,5)\n"
        "       abook decode FILE\n"
        "       abook dump --net ADDR|--usb LOCATION [--bulk|--entries] [--sec N --password P]\n"
        "       abook load LISTING --net ADDR|--usb LOCATION [--bulk|--entries]\n"
        "       abook read|status|certify --net ADDR|--usb LOCATION [--flags F] "
        "[--pab-version V] [--password P] [--answers FILE]\n"
        "       abook update LISTING --net ADDR|--usb LOCATION [the same options]\n"
        "       abook pxd-read FILE | restore FILE\n"
        "       abook csv-import --kind K FILE | vcard-import --to K FILE\n"
        "       abook pxd-write FILE SOURCE | backup FILE SOURCE [--signature-flag N]\n"
        "       abook csv-export --kind K FILE SOURCE\n"
        "         SOURCE: --from LISTING, or --net ADDR|--usb LOCATION [--bulk|--entries]\n"
        "       abook myfax-links [--file NAME]\n"
        "       abook ldap-search --to KIND [--keyword K]\n",
        stderr);
    return 2;
}

void printValue(const platform::PlistValue& value) {
    if (const auto* text = value.asString()) {
        std::cout << *text << "\n";
    } else if (auto integer = value.asInteger()) {
        std::cout << *integer << "\n";
    } else if (auto boolean = value.asBoolean()) {
        std::cout << (*boolean ? 1 : 0) << "\n";
    } else if (auto real = value.asReal()) {
        std::cout << *real << "\n";
    } else {
        const auto xml = value.serialize(platform::PlistFormat::Xml);
        std::cout.write(reinterpret_cast<const char*>(xml.data()),
                        static_cast<std::streamsize>(xml.size()));
    }
}

std::optional<platform::PlistValue> typedValue(const std::string& text, const std::string& type) {
    if (type == "--int") {
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
        return platform::PlistValue::integer(number);
    }
    if (type == "--bool") {
        if (text == "YES" || text == "true" || text == "1")
            return platform::PlistValue::boolean(true);
        if (text == "NO" || text == "false" || text == "0")
            return platform::PlistValue::boolean(false);
        return std::nullopt;
    }
    if (type.empty()) return platform::PlistValue::string(text);
    return std::nullopt;
}

int runDefaults(const std::string& domain, const std::vector<std::string>& args) {
    if (args.size() < 2) return usage();
    platform::defaults::UserDefaults defaults(domain);
    const std::string& command = args[0];
    const std::string& key = args[1];
    if (command == "get") {
        const auto value = defaults.objectForKey(key);
        if (!value) {
            std::fprintf(stderr, "abook: no value for %s in %s\n", key.c_str(), domain.c_str());
            return 1;
        }
        printValue(*value);
        return 0;
    }
    if (command == "set" && (args.size() == 3 || args.size() == 4)) {
        const auto value = typedValue(args[2], args.size() == 4 ? args[3] : std::string());
        if (!value) return usage();
        return defaults.setObject_forKey(*value, key) && defaults.synchronize() ? 0 : 1;
    }
    if (command == "remove" && args.size() == 2) {
        return defaults.removeObjectForKey(key) && defaults.synchronize() ? 0 : 1;
    }
    return usage();
}

// The password as typed: stdin up to its end, without one final line end.
bool readPassword(platform::keychain::SecretText& password) {
    std::string chunk(kMaxPasswordBytes + 1, '\0');
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), stdin);
    if (n > kMaxPasswordBytes) return false;
    std::size_t length = n;
    if (length > 0 && chunk[length - 1] == '\n') --length;
    password.assign(std::string_view(chunk.data(), length));
    mfp::secureWipe(chunk.data(), chunk.size());
    return !password.empty();
}

int runKeychain(const std::vector<std::string>& args) {
    using namespace platform::keychain;
    if (args.size() != 3) return usage();
    const std::string& command = args[0];
    const std::string& service = args[1];
    const std::string& account = args[2];
    Keychain& keychain = defaultKeychain();
    std::int32_t status = errSecParam;
    if (command == "get") {
        SecretText password;
        status = keychain.findGenericPassword(service, account, &password);
        if (status == errSecSuccess) std::cout << password.view() << "\n";
    } else if (command == "set") {
        SecretText password;
        if (!readPassword(password)) {
            std::fputs("abook: the password is read from stdin (1 to 4096 bytes)\n", stderr);
            return 2;
        }
        status = keychain.addGenericPassword(service, account, password.view());
        if (status == errSecDuplicateItem)
            status = keychain.modifyGenericPassword(service, account, password.view());
    } else if (command == "delete") {
        status = keychain.deleteGenericPassword(service, account);
    } else {
        return usage();
    }
    if (status != errSecSuccess) std::fprintf(stderr, "abook: keychain status %d\n", status);
    return status == errSecSuccess ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The editor's texts, for the alerts of ldap-search, when the caller names its bundle.
    const char* editorBundle = std::getenv("MFP_CONTAVEL_BUNDLE");
    platform::setMainBundle({kEditorDomain, editorBundle != nullptr ? editorBundle : ""});
    platform::defaults::setProcessArguments(args);

    std::string domain = kEditorDomain;
    if (args.size() >= 2 && args[0] == "--domain") {
        domain = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return usage();
    const std::string area = args[0];
    args.erase(args.begin());
    if (area == "defaults") {
        // Arguments after the command's own are "-KEY VALUE" overrides, not part of it.
        std::vector<std::string> own;
        for (const std::string& a : args) {
            const bool override = a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9');
            if (override && a != "--int" && a != "--bool") break;
            own.push_back(a);
        }
        return runDefaults(domain, own);
    }
    if (area == "keychain") return runKeychain(args);
    if (area == "archive") return runArchive(args);
    if (area == "decode") return runDecode(args);
    if (area == "dump") return runDump(args);
    if (area == "load") return runLoad(args);
    if (area == "read") return runFacadeRead(args);
    if (area == "update") return runFacadeUpdate(args);
    if (area == "status") return runFacadeStatus(args);
    if (area == "certify") return runFacadeCertify(args);
    if (area == "pxd-read") return runPxdRead(args);
    if (area == "pxd-write") return runPxdWrite(args);
    if (area == "csv-import") return runCsvImport(args);
    if (area == "csv-export") return runCsvExport(args);
    if (area == "vcard-import") return runVCardImport(args);
    if (area == "backup") return runBackup(args);
    if (area == "restore") return runRestore(args);
    if (area == "myfax-links") return runMyFaxLinks(args);
    if (area == "ldap-search") return runLdapSearch(args);
    return usage();
}
