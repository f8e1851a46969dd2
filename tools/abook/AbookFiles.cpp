/*
 * Runs the address-book file commands, each of which takes a record set one way between a file and
 * the terminal or a source. Reading commands check their arguments, let the library fill a record
 * set and print its listing on standard output. Writing commands first get their records from a
 * listing or a device through sourceRecords, then hand them to the library with the target file
 * name. A FileCommand is built after the usage checks and lives until the command returns, because
 * the library calls rely on the texts and the scripted user it sets up. Wrong arguments give exit
 * code 2.
 */
#include "tools/abook/AbookFiles.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVAddressBookVCard.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "platform/bundle/Bundle.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Application.h"
#include "tools/abook/AbookDevice.h"
#include "tools/abook/AbookListing.h"

namespace {

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;

int usage() {
    std::fputs(
        "usage: abook pxd-read FILE | restore FILE\n"
        "       abook csv-import --kind K FILE | vcard-import --to K FILE\n"
        "       abook pxd-write FILE SOURCE | backup FILE SOURCE [--signature-flag N]\n"
        "       abook csv-export --kind K FILE SOURCE\n"
        "         SOURCE: --from LISTING, or --net ADDR|--usb LOCATION [--bulk|--entries]\n",
        stderr);
    return 2;
}

// The library's texts from the source tree; alerts answered without a window and reported.
class FileCommand {
public:
    FileCommand() {
        platform::registerLoadedFramework(
            {"com.korvalen.nd.loomfield.framework.QUANDRELZU", MFP_QUANDREL_BUNDLE});
        // An import's limit alert needs the application, which needs no display here.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The scripted user comes after the platform variable, so that anything it starts already
        // finds the setting. The 0 passed to setenv keeps a value that the caller has exported.
        user_ = std::make_unique<platform::ui::testing::ScriptedUser>();
    }
    ~FileCommand() {
        // The alerts belong to the scripted user, so they are printed before it is destroyed. This
        // runs after the command's return value is computed, so alerts follow any listing or
        // failure message and do not change the exit code.
        for (const auto& alert : user_->shownAlerts())
            std::fprintf(stderr, "abook: alert: %s\n", alert.message.c_str());
        user_.reset();
        // Qt's application must go before the exit handlers run.
        if (platform::ui::Application::exists())
            platform::ui::Application::releaseSharedApplication();
    }
    // Copies are ruled out because the destructor releases the one shared application of the
    // process.
    FileCommand(const FileCommand&) = delete;
    FileCommand& operator=(const FileCommand&) = delete;
    // Declared ahead of user_, so it is constructed first and still exists while the destructor
    // body takes down the user and the application.
    Facade facade;

private:
    std::unique_ptr<platform::ui::testing::ScriptedUser> user_;
};

// The records of SOURCE; none (and the exit code) when they cannot be had.
std::optional<Datas> sourceRecords(const std::vector<std::string>& source, int* exitCode) {
    // Exactly two words starting with --from select a listing file; any other shape goes to the
    // device reader below. On this path exitCode is written only on failure, so callers look at it
    // only when no records come back.
    if (source.size() == 2 && source[0] == "--from") {
        std::ifstream in(source[1]);
        std::ostringstream text;
        text << in.rdbuf();
        std::string error = "cannot be read";
        // The stream test covers only the opening of the file, since copying through rdbuf leaves
        // the state of in alone. The preset message therefore remains for a file that did not
        // open, while a malformed line replaces it. An empty file gives an empty record set, not
        // an error.
        auto datas = in ? datasOfListing(text.str(), &error) : std::nullopt;
        if (!datas) {
            std::fprintf(stderr, "abook: %s: %s\n", source[1].c_str(), error.c_str());
            *exitCode = 1;
        }
        return datas;
    }
    return readDeviceAddressBook(source, exitCode);
}

// "--kind K FILE" or "--to K FILE" at the front of args: the kind and the file.
bool kindAndFile(const std::vector<std::string>& args, const char* option, std::uint32_t& kind,
                 std::string& file) {
    // The size test comes first because the later tests and the assignment index up to args[2].
    // Extra words are accepted here: the imports demand exactly three words themselves, and the
    // export takes the rest as SOURCE.
    if (args.size() < 3 || args[0] != option || !parseAbookNumber(args[1], kind)) return false;
    file = args[2];
    return true;
}

int printListing(const Datas& datas) {
    std::cout << listingOf(datas);
    return 0;
}

}  // namespace

int runPxdRead(const std::vector<std::string>& args) {
    if (args.size() != 1) return usage();
    FileCommand command;
    Datas datas;
    const std::uint32_t status =
        command.facade.LstkGADFile_Read_outRecordData_withFlag(args[0], &datas, 1);
    return status != 0 ? abookFailed("reading the PC-fax file", status) : printListing(datas);
}

int runRestore(const std::vector<std::string>& args) {
    if (args.size() != 1) return usage();
    FileCommand command;
    Datas datas;
    const std::string password;
    const std::uint32_t status =
        command.facade.Lstk_Restore_outRecordData_withFlag_inPassword_connectingDeviceInfo(
            args[0], &datas, 0, &password, nullptr);
    return status != 0 ? abookFailed("restoring the backup", status) : printListing(datas);
}

int runCsvImport(const std::vector<std::string>& args) {
    std::uint32_t kind = 0;
    std::string file;
    if (args.size() != 3 || !kindAndFile(args, "--kind", kind, file)) return usage();
    FileCommand command;
    Datas datas;
    std::uint32_t count = 0;
    const std::uint32_t status =
        command.facade.Lstk_Import_infilePath_inImportTo_outRecordData_withFlag_outImportedNumb(
            0, file, kind, &datas, 0, &count);
    return status != 0 ? abookFailed("importing the CSV file", status) : printListing(datas);
}

int runVCardImport(const std::vector<std::string>& args) {
    std::uint32_t kind = 0;
    std::string file;
    if (args.size() != 3 || !kindAndFile(args, "--to", kind, file)) return usage();
    FileCommand command;
    Datas datas;
    std::uint32_t count = 0;
    // The card importer is called directly, and zero is not its success value here. The top hex
    // digit of the status must be 2 and at least one record must have been made: 0x20000001 with a
    // count of 3 prints the listing, while 0x20000001 with a count of 0, or a status of 0, is
    // reported as a failure.
    const std::uint32_t status =
        comKorvalenNdLoomfieldScannerMRVAddressBookVCard()
            .import_inImportTo_outRecordData_outImportedNumb(file, kind, &datas, &count);
    // Any record step status but "nothing made" has records to show.
    if ((status & 0xF0000000u) != 0x20000000u || count == 0)
        return abookFailed("importing the card", status);
    return printListing(datas);
}

int runPxdWrite(const std::vector<std::string>& args) {
    if (args.size() < 2) return usage();
    FileCommand command;
    int exitCode = 0;
    // Everything after the file name is SOURCE. The records are fetched before the write call, so
    // a source that fails ends the command before the target file is written.
    const auto datas = sourceRecords({args.begin() + 1, args.end()}, &exitCode);
    if (!datas) return exitCode;
    const std::uint32_t status =
        command.facade.LstkGADFile_Write_inRecordData_withFlag(args[0], &*datas, 0x1000);
    return status != 0 ? abookFailed("writing the PC-fax file", status) : 0;
}

int runCsvExport(const std::vector<std::string>& args) {
    std::uint32_t kind = 0;
    std::string file;
    if (args.size() < 4 || !kindAndFile(args, "--kind", kind, file)) return usage();
    FileCommand command;
    int exitCode = 0;
    const auto datas = sourceRecords({args.begin() + 3, args.end()}, &exitCode);
    if (!datas) return exitCode;
    const std::uint32_t status =
        command.facade.Lstk_Export_inImportFrom_inRecordData_withFlag(file, kind, &*datas, 0);
    return status != 0 ? abookFailed("exporting the CSV file", status) : 0;
}

int runBackup(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = arguments;
    // "--signature-flag N" anywhere after the file: the device model's signature choice.
    std::optional<std::uint32_t> signatureFlag;
    // Starts at 1 because word 0 is the backup file, and stops one word early so that args[i + 1]
    // exists. An option at the very end without its number is not matched and stays among the
    // SOURCE words.
    for (std::size_t i = 1; i + 1 < args.size(); ++i) {
        if (args[i] != "--signature-flag") continue;
        std::uint32_t flag = 0;
        if (!parseAbookNumber(args[i + 1], flag)) return usage();
        signatureFlag = flag;
        // Removes the option and its number so that SOURCE is contiguous again: FILE --from L
        // --signature-flag 1 matches at i = 3 and leaves FILE --from L. The loop must end after
        // this, so only the first such pair is taken.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + 2));
        break;
    }
    // Counted after the removal, so the option's two words cannot pass for a SOURCE.
    if (args.size() < 2) return usage();
    FileCommand command;
    int exitCode = 0;
    const auto datas = sourceRecords({args.begin() + 1, args.end()}, &exitCode);
    if (!datas) return exitCode;
    // Without the option no destination device is set on the facade. With it, the call has to
    // precede the backup, which goes through the same facade object.
    if (signatureFlag) {
        comKorvalenNdLoomfieldScannerMRVDeviceInformation information;
        information.setBackupSignatureFlag(static_cast<std::int32_t>(*signatureFlag));
        command.facade
            .LstkDevice_SetDestinationDevice_inConnectType_inAddress_inVersion_inDeviceInformation(
                nullptr, 0, std::nullopt, 0, &information);
    }
    const std::string password;
    const std::uint32_t status =
        command.facade.Lstk_Backup_inRecordData_withFlag_inPassword(args[0], &*datas, 0, &password);
    return status != 0 ? abookFailed("writing the backup", status) : 0;
}
