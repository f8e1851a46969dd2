// The facade against the device emulator over loopback HTTP and the USB double, with a scripted
// delegate and user; the emulator's command log tells what was sent.
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Common/testing/TestPaths.h"
#include "FWKCTVCommon/Controller/MRVFacadeTarget.h"
#include "FWKCTVCommon/Controller/MRVWorkerRun.h"
#include "FWKCTVCommon/Controller/testing/MRVScriptedDelegate.h"
#include "FWKCTVCommon/Controller/testing/MRVWindowedDelegate.h"
#include "FWKCommunication/Connection/ConnectionNET/MRVMethodNamespace.h"
#include "platform/bundle/Bundle.h"
#include "platform/bundle/BundleResources.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notification/NotificationCenter.h"
#include "platform/plist/PlistValue.h"
#include "platform/runloop/RunLoop.h"
#include "platform/text/Text.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/usb/testing/UsbDouble.h"
#include "tools/abook/AbookListing.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/FaultRules.h"
#include "tools/device-emulator/HttpFrontEnd.h"
#include "tools/device-emulator/UsbFrontEnd.h"

namespace {

using device_emulator::DeviceEmulator;
using device_emulator::EmulatorConfig;
using device_emulator::Transport;
using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;
namespace fs = std::filesystem;

// The emulated USB device is attached here by default. The look-up test attaches a second one at
// this value plus one and expects this one back.
constexpr std::uint32_t kLocation = 0x14500000;

// Returns the expected listing of the book that seeded() installs. The two fixture files describe
// the same book, so a change to book.bin needs the matching change in book.listing.
std::string seededListing() {
    std::ifstream in(mfp::testing::SourcePath(MFP_ABOOK_FIXTURES "/book.listing"));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder for the saved book and the user defaults, removed at the end.
class Scratch {
public:
    // The process id keeps parallel test processes apart and the counter keeps folders within one
    // process apart. The second matters because some tests create a Scratch of their own while the
    // fixture's is still alive.
    Scratch() {
        folder_ = fs::temp_directory_path() /
                  ("facade-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(folder_);
        ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    }
    ~Scratch() {
        ::unsetenv("XDG_DATA_HOME");
        // The error_code overload is used because the throwing one could let an exception leave a
        // destructor, which ends the process.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

private:
    static inline int counter_ = 0;
    fs::path folder_;
};

// The emulator gets a copy of the book, so writes made by a test never reach the fixture file.
// copy_file without options throws when the destination exists, so a Scratch can serve only one
// call; tests that loop over versions create a new Scratch in each pass.
EmulatorConfig seeded(const Scratch& scratch) {
    EmulatorConfig config;
    config.abookFile = scratch.path("book.bin");
    fs::copy_file(mfp::testing::SourcePath(MFP_ABOOK_FIXTURES "/book.bin"), config.abookFile);
    return config;
}

// The configuration is changed through a reference because ASSERT_TRUE needs a function returning
// void. A rule that does not parse is reported with the parser's message, and the assertion leaves
// this helper only, not the calling test.
void addFault(EmulatorConfig& config, const std::string& rule) {
    std::string error;
    auto parsed = device_emulator::parseFaultRule(rule, &error);
    ASSERT_TRUE(parsed) << error;
    config.faults.push_back(*parsed);
}

// One emulated device behind one transport, set as the facade's target.
class EmulatedTarget {
public:
    // The destination is set through a temporary Facade, yet the tests then operate through
    // another Facade object. The target is therefore state shared between facades, and
    // constructing another EmulatedTarget redirects the existing ones too.
    EmulatedTarget(Transport transport, EmulatorConfig config, std::uint32_t version)
        : device_(std::move(config)) {
        comKorvalenNdLoomfieldScannerMRVDeviceInformation information;
        information.setPabVersion(version);
        Facade facade;
        if (transport == Transport::Network) {
            http_ = std::make_unique<device_emulator::HttpFrontEnd>(device_);
            std::string error;
            // Port 0 lets the system pick a free port, and the port returned goes into the address
            // below. A failed start is reported with EXPECT because a constructor cannot use
            // gtest's fatal assertions; value_or(1) then merely keeps the address well formed.
            const auto port = http_->start(0, false, &error);
            EXPECT_TRUE(port) << error;
            // Connection type 1 goes with an address of the form host:port. The USB branch passes
            // type 0 and no address, so the device has to be found on the USB host.
            facade
                .LstkDevice_SetDestinationDevice_inConnectType_inAddress_inVersion_inDeviceInformation(
                    nullptr, 1, "127.0.0.1:" + std::to_string(port.value_or(1)), version,
                    &information);
        } else {
            host_ = std::make_shared<platform::usb::testing::FakeHost>();
            // The fake host replaces the process-wide one, so it must be in place before the
            // facade looks for a device. The destructor puts it back, otherwise later tests would
            // still see this device.
            platform::usb::setHostForTesting(host_);
            usb_ = std::make_unique<device_emulator::UsbFrontEnd>(device_);
            attached_ = usb_->attach(*host_, kLocation);
            facade
                .LstkDevice_SetDestinationDevice_inConnectType_inAddress_inVersion_inDeviceInformation(
                    nullptr, 0, std::nullopt, version, &information);
        }
    }
    // The HTTP server is stopped before any member is destroyed, since it serves requests from
    // device_.
    ~EmulatedTarget() {
        if (http_) http_->stop();
        if (host_) platform::usb::setHostForTesting(nullptr);
    }
    DeviceEmulator& device() { return device_; }
    platform::usb::testing::FakeDevice& attached() { return *attached_; }
    void unplug() { host_->unplug(attached_); }
    // Names of the address-book commands received, in order.
    std::vector<std::string> commandNames() const {
        std::vector<std::string> names;
        for (const auto& command : device_.commands()) names.push_back(command.name);
        return names;
    }
    std::vector<std::string> commandLines() const {
        std::vector<std::string> lines;
        for (const auto& command : device_.commands())
            lines.push_back(command.name + " " + command.fields);
        return lines;
    }
    // Refused commands count as well, because the emulator logs a command before it parses it. A
    // count of zero therefore means that nothing was sent, not just that nothing was accepted.
    std::size_t count(const std::string& name) const {
        std::size_t n = 0;
        for (const auto& command : device_.commands()) n += command.name == name ? 1 : 0;
        return n;
    }

private:
    // device_ is declared before the front ends that are built on it. Members are destroyed in
    // reverse order, so it outlives both of them.
    DeviceEmulator device_;
    std::unique_ptr<device_emulator::HttpFrontEnd> http_;
    std::shared_ptr<platform::usb::testing::FakeHost> host_;
    std::unique_ptr<device_emulator::UsbFrontEnd> usb_;
    std::shared_ptr<platform::usb::testing::FakeDevice> attached_;
};

class FacadeTest : public testing::Test {
protected:
    // Bundles are process-wide, so earlier registrations are cleared before the main bundle and
    // the framework are registered. The empty pause function lets the facade's waits return at
    // once, which keeps the tests fast.
    void SetUp() override {
        platform::resetBundlesForTesting();
        // The editor's defaults domain, where the USB look-up stores the ids.
        platform::setMainBundle({"com.korvalen.nd.loomfield.app.ContavelZU", ""});
        platform::registerLoadedFramework({"com.korvalen.nd.loomfield.framework.QUANDRELZU",
                                           mfp::testing::SourcePath(MFP_QUANDREL_BUNDLE)});
        Facade::setPauseForTesting([] {});
    }
    void TearDown() override {
        Facade::setPauseForTesting(nullptr);
        platform::resetBundlesForTesting();
        platform::resetStringTablesForTesting();
    }
    // The order of these members matters: facade_ keeps the address of delegate_, so delegate_ has
    // to be constructed before it and destroyed after it.
    Scratch scratch_;
    platform::ui::testing::ScriptedUser user_;
    MRVScriptedDelegate delegate_;
    Facade facade_{&delegate_};
};

class FacadeOverTransport : public FacadeTest, public testing::WithParamInterface<Transport> {};

// Wraps the long read call with the usual arguments: flags 8, an empty password and prompting
// allowed. The password is passed by address, which is valid even for the default argument because
// that temporary lives until the call has ended.
std::uint32_t readInto(Facade& facade, Datas* data, std::uint32_t flags = 8,
                       const std::string& password = "", bool allowPrompt = true) {
    return facade.LstkDevice_ReadData_outRecordData_withFlag_inPassword_allowShowPassUI(
        nullptr, data, flags, &password, allowPrompt);
}

TEST_P(FacadeOverTransport, EntryAndBulkReadsOfOneBookGiveTheSameDataSet) {
    std::string listings[2];
    // Version 2 makes the facade read entry by entry and version 3 makes it read in bulk. The
    // first listing is checked against the fixture and the second against the first, so a
    // difference shows which style is off.
    const std::uint32_t versions[2] = {2, 3};
    for (int i = 0; i < 2; ++i) {
        Scratch scratch;
        EmulatedTarget target(GetParam(), seeded(scratch), versions[i]);
        Datas data;
        ASSERT_EQ(readInto(facade_, &data), 0u) << versions[i];
        listings[i] = listingOf(data);
    }
    EXPECT_EQ(listings[0], seededListing());
    EXPECT_EQ(listings[1], listings[0]);
}

TEST_P(FacadeOverTransport, EntryReadShowsItsPercentagesInOrder) {
    EmulatedTarget target(GetParam(), seeded(scratch_), 2);
    Datas data;
    ASSERT_EQ(readInto(facade_, &data), 0u);
    // Book: 2 fax, 1 fax group, 3 e-mail, 1 e-mail group, 1 server; total 8 + 2 texts.
    const std::vector<float> expected{0,
                                      3,
                                      4,
                                      7,
                                      10,
                                      17,
                                      20,
                                      20,
                                      2 * 80 / 10 + 20,
                                      6 * 80 / 10 + 20,
                                      7 * 80 / 10 + 20,
                                      8 * 80 / 10 + 20,
                                      9 * 80 / 10 + 20,
                                      100};
    // Connecting and preparing take the bar to 20, and the records share the remaining 80. With 2,
    // 6, 7, 8 and 9 of 10 steps done the formula gives 36, 68, 76, 84 and 92. The list has 14
    // updates, a number that CancelDuringTheLastPauseStillCancels relies on.
    EXPECT_EQ(delegate_.percentages(), expected);
    ASSERT_EQ(delegate_.runs().size(), 1u);
    EXPECT_EQ(delegate_.runs()[0].caption, "Reading the address book from the device...");
    EXPECT_FALSE(delegate_.runs()[0].isIndeterminate);
    EXPECT_EQ(delegate_.ends(), 1u);
}

// No prompt is queued although readInto allows one: with version 2 a read of a locked book fails
// on the empty password after a single GetPAB. The bulk read of version 3 does prompt, as
// FacadeBulkPassword shows.
TEST_P(FacadeOverTransport, LockedBookWithoutPasswordFailsBeforeAnyRecordCommand) {
    EmulatorConfig config = seeded(scratch_);
    config.lockInfo = {1, 0, 0, 0};
    config.adminPassword = 1234;
    EmulatedTarget target(GetParam(), std::move(config), 2);
    Datas data;
    EXPECT_EQ(readInto(facade_, &data), 0x20000003u);
    EXPECT_EQ(target.count("GetPAB"), 1u);  // only the lock information
}

TEST_P(FacadeOverTransport, LockInformationWithoutItsThreeEntriesIsABadArgument) {
    EmulatorConfig config = seeded(scratch_);
    // An empty list stands for a device that answers the lock request without the expected
    // entries. The read must report an error of its own, 0x20000006, rather than treat the book as
    // unlocked.
    config.lockInfo = {};
    EmulatedTarget target(GetParam(), std::move(config), 2);
    Datas data;
    EXPECT_EQ(readInto(facade_, &data), 0x20000006u);
}

struct UpdateCase {
    std::uint32_t version;
    std::size_t setCommands;  // SetPAB commands of the write (subject and body)
    // Uploads expected from an update without changes. It is zero for both versions: version 2
    // writes with SetPAB instead, and version 3 finds nothing to send.
    std::size_t uploads;
};

class FacadeUpdate : public FacadeTest,
                     public testing::WithParamInterface<std::tuple<Transport, UpdateCase>> {};

// An update without edits still talks to the device. Version 2 writes subject and body regardless,
// giving two SetPAB commands, while version 3 uploads nothing. Neither may send DelAndSetPAB, and
// the book must read back as seeded.
TEST_P(FacadeUpdate, NothingChangedStillReadsTwice) {
    const auto [transport, expected] = GetParam();
    EmulatedTarget target(transport, seeded(scratch_), expected.version);
    Datas old;
    ASSERT_EQ(readInto(facade_, &old), 0u);
    // The copy has records of its own. Changing a contact in edited leaves old as it was read,
    // which the comparison of old, edited and device data depends on.
    Datas edited = old.copyWithZone();
    Datas output;
    const std::string password;
    // Both counts are taken after the first read, so the checks below see only what the update
    // itself sent.
    const auto before = target.device().commands().size();
    const std::size_t setBefore = target.count("SetPAB");
    ASSERT_EQ(
        facade_
            .LstkDevice_UpdateData_inOldData_inNewData_outNewData_withFlag_inPassword_allowShowPassUI(
                nullptr, &old, &edited, &output, 0x28, &password, true),
        0u);
    EXPECT_GT(target.device().commands().size(), before);
    EXPECT_EQ(target.count("SetPAB") - setBefore, expected.setCommands);
    EXPECT_EQ(target.count("PabUpload"), expected.uploads);
    EXPECT_EQ(target.count("DelAndSetPAB"), 0u);
    EXPECT_EQ(listingOf(output), seededListing());
    EXPECT_EQ(listingOf(old), seededListing());
}

// Two transports times two versions give four runs. The case {2, 2, 0} reads as version 2, two
// SetPAB commands and no upload.
INSTANTIATE_TEST_SUITE_P(BothStyles, FacadeUpdate,
                         testing::Combine(testing::Values(Transport::Network, Transport::Usb),
                                          testing::Values(UpdateCase{2, 2, 0},
                                                          UpdateCase{3, 0, 0})));

// A kind of the book that one writer edits, and what it holds afterwards.
enum class Kind { Fax, Email, Server, Subject };

// Changes the first record of the kind in place. The seeded book has at least one contact of each
// kind used here; with an empty list, at(0) would throw.
void editKind(Datas& data, Kind kind, const std::string& text) {
    switch (kind) {
        case Kind::Fax:
            data.deviceFaxAddrs().at(0)->setName(text);
            break;
        case Kind::Email:
            data.deviceEmailAddrs().at(0)->setName(text);
            break;
        case Kind::Server:
            data.deviceServerAddrs().at(0)->setName(text);
            break;
        case Kind::Subject:
            data.setEmailSubject(text);
            break;
    }
}

// Reads back the record that editKind changes, again by position, so the comparison holds only
// while the device keeps the order of the records. A missing name reads as an empty string.
std::string kindText(const Datas& data, Kind kind) {
    switch (kind) {
        case Kind::Fax:
            return data.deviceFaxAddrs().at(0)->name().value_or("");
        case Kind::Email:
            return data.deviceEmailAddrs().at(0)->name().value_or("");
        case Kind::Server:
            return data.deviceServerAddrs().at(0)->name().value_or("");
        case Kind::Subject:
            return data.emailSubject();
    }
    return {};
}

// Supplies a part of the generated test names. gtest accepts only letters, digits and underscores
// there, so a new kind needs a name without spaces or dashes.
std::string kindName(Kind kind) {
    switch (kind) {
        case Kind::Fax:
            return "Fax";
        case Kind::Email:
            return "Email";
        case Kind::Server:
            return "Server";
        case Kind::Subject:
            return "Subject";
    }
    return {};
}

// Runs an update with flags 0x28 and an empty password. old is passed without const because the
// facade may also write to it: in ReReadOnlyRunsTheFinalRead it comes back holding the device's
// book.
std::uint32_t update(Facade& facade, Datas* old, const Datas& edited, Datas* output) {
    const std::string password;
    return facade
        .LstkDevice_UpdateData_inOldData_inNewData_outNewData_withFlag_inPassword_allowShowPassUI(
            nullptr, old, &edited, output, 0x28, &password, true);
}

class SecondWriter : public FacadeTest,
                     public testing::WithParamInterface<std::tuple<std::uint32_t, Kind, Kind>> {};

// Another writer changes kind X on the device between the user's read and write; the user
// changed kind Y. Both changes stay, or the same kind asks the overwrite question.
TEST_P(SecondWriter, UpdateKeepsWhatTheOtherWriterChanged) {
    // The parameters are the version, the kind the other writer changes and the kind the user
    // changes, in that order.
    const auto [version, theirs, mine] = GetParam();
    EmulatedTarget target(Transport::Network, seeded(scratch_), version);
    Datas old;
    ASSERT_EQ(readInto(facade_, &old), 0u);
    Datas edited = old.copyWithZone();
    editKind(edited, mine, "Mine");
    {
        // The other writer is played by the same facade with data sets of its own. Its read is
        // fresh, so its update meets no conflict and needs no queued answer, whereas old, read
        // earlier, is now out of date.
        Datas otherOld, otherOutput;
        ASSERT_EQ(readInto(facade_, &otherOld), 0u);
        Datas otherEdited = otherOld.copyWithZone();
        editKind(otherEdited, theirs, "Theirs");
        ASSERT_EQ(update(facade_, &otherOld, otherEdited, &otherOutput), 0u);
    }
    Datas output;
    if (theirs == mine) {
        // The answer has to be queued before the update, because the alert is raised and answered
        // inside that call. Code 1001 cancels, so the update returns 0x20000004 and the device
        // keeps the other writer's value.
        user_.answerNextAlertWithCode(1001);
        EXPECT_EQ(update(facade_, &old, edited, &output), 0x20000004u);
        EXPECT_EQ(user_.shownAlerts().size(), 1u);
    } else {
        // With different kinds there is nothing to ask. If they changed Fax and the user changed
        // Email, output must hold \"Theirs\" in the first fax name and \"Mine\" in the first
        // e-mail name, although edited still carried the old fax name.
        ASSERT_EQ(update(facade_, &old, edited, &output), 0u);
        EXPECT_TRUE(user_.shownAlerts().empty());
        EXPECT_EQ(kindText(output, mine), "Mine");
        EXPECT_EQ(kindText(output, theirs), "Theirs");
    }
    // A separate read shows what the device really holds, independent of what the update put into
    // output. Their change must be there in both branches; the user's only where no conflict was
    // cancelled.
    Datas fresh;
    ASSERT_EQ(readInto(facade_, &fresh), 0u);
    EXPECT_EQ(kindText(fresh, theirs), "Theirs");
    if (theirs != mine) {
        EXPECT_EQ(kindText(fresh, mine), "Mine");
    }
}

// Two versions times four kinds times four kinds give 32 runs, of which 8 have equal kinds and
// take the conflict branch. A name looks like V2TheirFaxMineEmail.
INSTANTIATE_TEST_SUITE_P(
    EntryAndBulk, SecondWriter,
    testing::Combine(testing::Values(2u, 3u),
                     testing::Values(Kind::Fax, Kind::Email, Kind::Server, Kind::Subject),
                     testing::Values(Kind::Fax, Kind::Email, Kind::Server, Kind::Subject)),
    [](const auto& info) {
        return "V" + std::to_string(std::get<0>(info.param)) + "Their" +
               kindName(std::get<1>(info.param)) + "Mine" + kindName(std::get<2>(info.param));
    });

// An e-mail group of 11 does not fit the device's record (10 members): refused before any
// command writes, on both transfer styles, and the device keeps its book.
TEST_P(FacadeOverTransport, AnOverfullGroupIsRefusedBeforeAnythingIsWritten) {
    for (const std::uint32_t version : {2u, 3u}) {
        SCOPED_TRACE(version);
        Scratch scratch;
        EmulatedTarget target(GetParam(), seeded(scratch), version);
        Datas old;
        ASSERT_EQ(readInto(facade_, &old), 0u);
        Datas edited = old.copyWithZone();
        MRVRecordSet members;
        // The loop runs from 10 to 20 inclusive, which makes 11 members, one more than the record
        // holds. Each contact goes both into the address list and, as the same object, into the
        // member set, so the group refers to contacts that exist in the book.
        for (std::int32_t n = 10; n < 21; ++n) {
            auto email = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create();
            email->setNumber(n);
            email->setName("E" + std::to_string(n));
            email->setMailAddress("e" + std::to_string(n) + "@example.com");
            edited.deviceEmailAddrs().push_back(email);
            members.insert(email);
        }
        edited.deviceEmailGroups().at(0)->setMembers(members);
        // The image is taken after the read and the log is then cleared, so both checks below
        // cover the update alone. Comparing whole images also catches a write that leaves the
        // number of records unchanged.
        const auto before = target.device().addressBook().image();
        target.device().clearCommands();
        Datas output;
        EXPECT_EQ(update(facade_, &old, edited, &output), 0x20000002u);
        EXPECT_EQ(target.count("SetPAB") + target.count("DelAndSetPAB") + target.count("PabUpload"),
                  0u);
        EXPECT_EQ(target.device().addressBook().image(), before);
    }
}

TEST_P(FacadeOverTransport, FaxJobOnDeviceIsAPartialSuccess) {
    EmulatorConfig config = seeded(scratch_);
    // The rule refuses only the SetPAB commands with information id 3, which here hits the fax
    // write. The SetPAB commands for subject and body carry other ids and pass.
    addFault(config, "SetPAB status=0x87 infoid=3");
    EmulatedTarget target(GetParam(), std::move(config), 2);
    Datas old;
    ASSERT_EQ(readInto(facade_, &old), 0u);
    Datas edited = old.copyWithZone();
    // Two kinds are edited so that one write can fail and a later one succeed. That mix is what
    // separates the partial result 0x20000012 from a plain failure.
    edited.deviceFaxAddrs().at(0)->setName("Renamed");
    auto server = edited.deviceServerAddrs().at(0);
    server->setName("Moved");
    Datas output;
    const std::string password;
    EXPECT_EQ(
        facade_
            .LstkDevice_UpdateData_inOldData_inNewData_outNewData_withFlag_inPassword_allowShowPassUI(
                nullptr, &old, &edited, &output, 0x28, &password, true),
        0x20000012u);
    // Fax refused (logged before it is parsed); servers, subject and body written; the other
    // contact kinds skipped.
    std::vector<std::string> writes;
    // Reads are left out and a command that met a fault rule is marked, so the expected list shows
    // both the order of the writes and which one failed.
    for (const auto& command : target.device().commands()) {
        if (command.name == "SetPAB" || command.name == "DelAndSetPAB")
            writes.push_back(command.name + (command.fault.empty() ? "" : " refused"));
    }
    EXPECT_EQ(writes,
              (std::vector<std::string>{"SetPAB refused", "DelAndSetPAB", "SetPAB", "SetPAB"}));
    EXPECT_NE(target.commandLines().back().find("GetPAB"), std::string::npos);
    // The device refused this name and still has \"Office\", so a plain re-read could not give
    // \"Renamed\". output therefore keeps the user's edit for the refused kind, while old keeps
    // the name that was read.
    EXPECT_EQ(output.deviceFaxAddrs().at(0)->name().value_or(""), "Renamed");
    EXPECT_EQ(output.deviceServerAddrs().at(0)->name().value_or(""), "Moved");
    EXPECT_EQ(old.deviceFaxAddrs().at(0)->name().value_or(""), "Office");
}

TEST_P(FacadeOverTransport, ConflictAnsweredWithCancelWritesNothing) {
    EmulatedTarget target(GetParam(), seeded(scratch_), 2);
    Datas old;
    ASSERT_EQ(readInto(facade_, &old), 0u);
    Datas edited = old.copyWithZone();
    edited.deviceFaxAddrs().at(0)->setName("Mine");
    // Three different names now meet: \"Was\" in old, \"Mine\" in edited and \"Office\" on the
    // device. Since the device differs from old in a kind the user also edited, the update must
    // ask before it overwrites.
    old.deviceFaxAddrs().at(0)->setName("Was");  // the device no longer has what was read
    Datas output;
    const std::string password;
    user_.answerNextAlertWithCode(1001);
    EXPECT_EQ(
        facade_
            .LstkDevice_UpdateData_inOldData_inNewData_outNewData_withFlag_inPassword_allowShowPassUI(
                nullptr, &old, &edited, &output, 0x28, &password, true),
        0x20000004u);
    ASSERT_EQ(user_.shownAlerts().size(), 1u);
    EXPECT_EQ(user_.shownAlerts()[0].buttons, (std::vector<std::string>{"", ""}));
    // Version 2 normally writes subject and body even when nothing changed, so zero SetPAB
    // commands show that the question comes before every write.
    EXPECT_EQ(target.count("DelAndSetPAB"), 0u);
    EXPECT_EQ(target.count("SetPAB"), 0u);
}

TEST_P(FacadeOverTransport, ReReadOnlyRunsTheFinalRead) {
    EmulatedTarget target(GetParam(), seeded(scratch_), 2);
    // All three data sets start empty. With flag 0x40 the update compares and writes nothing, so
    // the empty edited set does not erase the book; old is filled by the single read.
    Datas old, edited, output;
    const std::string password;
    EXPECT_EQ(
        facade_
            .LstkDevice_UpdateData_inOldData_inNewData_outNewData_withFlag_inPassword_allowShowPassUI(
                nullptr, &old, &edited, &output, 0x40, &password, true),
        0u);
    EXPECT_EQ(delegate_.runs().size(), 1u);
    EXPECT_EQ(listingOf(old), seededListing());
}

TEST_P(FacadeOverTransport, NoProgressWindowStillCompletes) {
    EmulatedTarget target(GetParam(), seeded(scratch_), 3);
    Datas data;
    // Flag 0x800 suppresses the progress window, so no run is recorded. The delegate is still told
    // once that the operation ended, so code that waits for the end works with and without a
    // window.
    EXPECT_EQ(readInto(facade_, &data, 8 | 0x800), 0u);
    EXPECT_TRUE(delegate_.runs().empty());
    EXPECT_EQ(delegate_.ends(), 1u);
    EXPECT_EQ(listingOf(data), seededListing());
}

TEST_P(FacadeOverTransport, StatusOfAFreeDevice) {
    EmulatedTarget target(GetParam(), EmulatorConfig{}, 2);
    // A free device answers with 0x21000001, not with 0. The status query has no steps to count,
    // so its window is indeterminate, unlike that of a read.
    EXPECT_EQ(facade_.LstkDevice_GetStatus_withFlag(nullptr, 0), 0x21000001u);
    ASSERT_EQ(delegate_.runs().size(), 1u);
    EXPECT_TRUE(delegate_.runs()[0].isIndeterminate);
}

TEST_P(FacadeOverTransport, CancelDuringTheLastPauseStillCancels) {
    EmulatedTarget target(GetParam(), seeded(scratch_), 2);
    // The number must equal the length of the list in EntryReadShowsItsPercentagesInOrder. If a
    // progress step is added or removed, both have to change, or the cancel lands on another
    // update.
    delegate_.cancelAfterUpdates(14);  // the 100 % update
    Datas data;
    EXPECT_EQ(readInto(facade_, &data), 0x20000004u);
    // All records had arrived before the cancel, so data is complete although the call reports
    // 0x20000004. A caller has to go by the result, not by whether data is filled.
    EXPECT_EQ(listingOf(data), seededListing());
}

struct PasswordCase {
    const char* name;
    std::uint32_t flags;
    // The replies to the prompts in order; nullopt stands for a prompt the user cancels.
    std::vector<std::optional<std::string>> answers;
    std::uint32_t expected;
    std::size_t prompts;
    std::size_t warnings;
    // The number of GetPAB commands expected, one for each password the user enters. A cancelled
    // prompt sends none.
    std::size_t lockCommands;
};

class FacadeCertification : public FacadeTest, public testing::WithParamInterface<PasswordCase> {};

TEST_P(FacadeCertification, PromptsWarningsAndResult) {
    const PasswordCase& c = GetParam();
    EmulatorConfig config;
    config.lockInfo = {1, 0, 0, 0};
    config.adminPassword = 1234;
    EmulatedTarget target(Transport::Network, std::move(config), 2);
    for (const auto& answer : c.answers) delegate_.answerNextPrompt(answer);
    for (std::size_t i = 0; i < c.warnings; ++i) user_.answerNextAlertWithButton("");
    // The old content shows that a success replaces the caller's string instead of appending to it
    // or leaving it alone.
    std::string password = "stale";
    EXPECT_EQ(
        facade_.LstkDevice_CertificationPassword_withFlag_outPassword(nullptr, c.flags, &password),
        c.expected);
    EXPECT_EQ(delegate_.prompts().size(), c.prompts);
    EXPECT_EQ(user_.shownAlerts().size(), c.warnings);
    EXPECT_EQ(target.count("GetPAB"), c.lockCommands);
    // The output is checked only where a password was entered and accepted. The case
    // OnlyCertifyBit also returns 0 but never prompts, so it has no password to compare.
    if (c.expected == 0 && c.prompts > 0) {
        EXPECT_EQ(password, "1234");
    }
    // The passcode must not appear in readable form in any logged command, whichever way the case
    // ends.
    for (const auto& line : target.commandLines()) EXPECT_EQ(line.find("1234"), std::string::npos);
}

// ThreeWrong stops after three prompts and warns only between them, hence two warnings.
// SecondRight warns once and then succeeds. With flag 0x1 alone neither a prompt nor a command is
// made. Cancelled ends at its first prompt, before anything is sent.
INSTANTIATE_TEST_SUITE_P(
    Loops, FacadeCertification,
    testing::Values(PasswordCase{"ThreeWrong", 0x1F, {"1111", "2222", "3333"}, 0x20000003, 3, 2, 3},
                    PasswordCase{"SecondRight", 0x1F, {"1111", "1234"}, 0, 2, 1, 2},
                    PasswordCase{"OnlyCertifyBit", 0x1, {}, 0, 0, 0, 0},
                    PasswordCase{"Cancelled", 0x1F, {std::nullopt}, 0x20000004, 1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct BulkPasswordCase {
    bool allowPrompt;
    std::size_t downloads;
    std::size_t prompts;
    std::size_t warnings;
};

class FacadeBulkPassword : public FacadeTest,
                           public testing::WithParamInterface<BulkPasswordCase> {};

TEST_P(FacadeBulkPassword, AttemptsOfADeviceThatKeepsRefusing) {
    const BulkPasswordCase c = GetParam();
    EmulatorConfig config = seeded(scratch_);
    config.lockInfo = {1, 0, 0, 0};
    config.adminPassword = 1234;
    EmulatedTarget target(Transport::Network, std::move(config), 3);
    // Three answers are queued in both cases; without prompting they stay unused. The passcode
    // 9999 never matches 1234, so the device refuses every download.
    for (int i = 0; i < 3; ++i) delegate_.answerNextPrompt("9999");
    for (std::size_t i = 0; i < c.warnings; ++i) user_.answerNextAlertWithButton("");
    Datas data;
    EXPECT_EQ(readInto(facade_, &data, 8, "", c.allowPrompt), 0x20000003u);
    EXPECT_EQ(target.count("PabDownload"), c.downloads);
    EXPECT_EQ(delegate_.prompts().size(), c.prompts);
    EXPECT_EQ(user_.shownAlerts().size(), c.warnings);
}

// The first download uses the given empty password without asking. If prompting is allowed, three
// prompted attempts follow, making 1 + 3 = 4 downloads, with a warning between attempts but none
// after the last, so two.
INSTANTIATE_TEST_SUITE_P(OneSilentThenPrompted, FacadeBulkPassword,
                         testing::Values(BulkPasswordCase{false, 1, 0, 0},
                                         BulkPasswordCase{true, 4, 3, 2}));

TEST_F(FacadeTest, BulkReadKeepsTheAcceptedPasscode) {
    EmulatorConfig config = seeded(scratch_);
    config.lockInfo = {1, 0, 0, 0};
    config.adminPassword = 1234;
    EmulatedTarget target(Transport::Network, std::move(config), 3);
    delegate_.answerNextPrompt("1234");
    Datas data;
    EXPECT_EQ(readInto(facade_, &data), 0u);
    // The accepted passcode stays in the data set, so it is available after the read without
    // another prompt.
    EXPECT_EQ(data.password(), "1234");
    EXPECT_EQ(listingOf(data), seededListing());
}

TEST_F(FacadeTest, StatusOfADeviceHeldByAnotherClientOverUsb) {
    EmulatedTarget target(Transport::Usb, EmulatorConfig{}, 2);
    // The hook makes each attempt to open the device fail as if another client held it. The device
    // is present but busy, which gives 0x2000000e instead of the 0x20000001 of an unplugged one.
    target.attached().openHook = [](bool) { return platform::usb::kIOReturnExclusiveAccess; };
    EXPECT_EQ(facade_.LstkDevice_GetStatus_withFlag(nullptr, 0), 0x2000000eu);
}

TEST_F(FacadeTest, StatusOfAnUnpluggedUsbDeviceIsOffLine) {
    EmulatedTarget target(Transport::Usb, EmulatorConfig{}, 2);
    // The device goes away after the destination was set. The target itself is still valid, so the
    // loss is noticed only when the status is asked for.
    target.unplug();
    EXPECT_EQ(facade_.LstkDevice_GetStatus_withFlag(nullptr, 0x800), 0x20000001u);
}

TEST_F(FacadeTest, WorkerThatThrowsEndsTheRunWithTheWindowClosed) {
    const MRVRunSpec spec{"IDS_DEV_STS_READ", true, false, 0, 0};
    // An exception that leaves a thread function ends the process, so the runner has to catch it.
    // It turns up as the result 0x20000001, and the delegate still gets its end call, without
    // which the window would stay open.
    const MRVRunOutcome outcome =
        mrvRunOnWorker(&delegate_, spec, [](MRVRunContext&) { throw std::bad_alloc(); });
    EXPECT_EQ(outcome.result, 0x20000001u);
    EXPECT_EQ(delegate_.runs().size(), 1u);
    EXPECT_EQ(delegate_.ends(), 1u);
}

TEST_F(FacadeTest, TargetDeviceFaults) {
    comKorvalenNdLoomfieldScannerMRVDeviceInformation information;
    // An unknown connection type is stored and refused; later operations make no client.
    EXPECT_EQ(
        facade_
            .LstkDevice_SetDestinationDevice_inConnectType_inAddress_inVersion_inDeviceInformation(
                nullptr, 2, std::nullopt, 7, &information),
        0x20000001u);
    std::uint32_t version = 0;
    // The version is still 7, so the refused call did replace the stored target instead of keeping
    // the previous one.
    facade_.LstkDevice_GetIfVersion_inAddress_outVersion(nullptr, nullptr, &version);
    EXPECT_EQ(version, 7u);
    EXPECT_EQ(facade_.LstkDevice_GetStatus_withFlag(nullptr, 0), 0x20000102u);

    // The address must fit 512 bytes and the terminator.
    const std::string fits(512, 'a'), tooLong(513, 'a');
    _MRVDeviceInfor record{};
    MRVFacadeTarget target;
    target.connectionType = 1;
    target.ipAddress = fits;
    // With 512 characters the last one is at index 511 and the terminator at 512. One character
    // more must be refused rather than cut, since a shortened address would name another host.
    ASSERT_TRUE(mrvFillConnectionRecord(target, information, &record));
    EXPECT_EQ(record.ip[511], 'a');
    EXPECT_EQ(record.ip[512], '\0');
    target.ipAddress = tooLong;
    EXPECT_FALSE(mrvFillConnectionRecord(target, information, &record));
    // The result of setting the long address is not checked here. What matters is that the next
    // operation fails with 0x20000102 and, as the last check shows, opens no progress window.
    facade_.LstkDevice_SetDestinationDevice_inConnectType_inAddress_inVersion_inDeviceInformation(
        nullptr, 1, tooLong, 2, &information);
    EXPECT_EQ(facade_.LstkDevice_GetStatus_withFlag(nullptr, 0), 0x20000102u);
    EXPECT_TRUE(delegate_.runs().empty());
}

TEST_F(FacadeTest, UsbLookUpSkipsBadEntriesAndStoresTheIds) {
    const std::string bundle = scratch_.path("Lookup.framework");
    fs::create_directories(bundle + "/Contents/Resources");
    using platform::PlistValue;
    // The ids are written as strings because the look-up parses hexadecimal text, which lets the
    // list below contain values that cannot be read.
    const auto entry = [](const char* vendor, const char* product) {
        return PlistValue::dictionary(
            {{"VendorID", PlistValue::string(vendor)}, {"ProductID", PlistValue::string(product)}});
    };
    // The first entry has an unreadable product id, the second an empty vendor id, and the third
    // names a device that is not plugged in. Only the last can match, so finding it shows that a
    // bad entry is skipped and does not end the search.
    const PlistValue list = PlistValue::dictionary(
        {{"devices", PlistValue::array({entry("0x0B6E", "zz"), entry("", "0x0730"),
                                        entry("0x1234", "0x5678"), entry("0x10B6E", "0x0730")})}});
    ASSERT_TRUE(list.writeFile(bundle + "/Contents/Resources/DeviceMatching.plist",
                               platform::PlistFormat::Xml));
    // SetUp registered the regular framework bundle, so the registrations are cleared and the same
    // identifier is bound to the temporary bundle with the list above.
    platform::resetBundlesForTesting();
    platform::setMainBundle({"com.korvalen.nd.loomfield.app.ContavelZU", ""});
    platform::registerLoadedFramework({"com.korvalen.nd.loomfield.framework.QUANDRELZU", bundle});
    auto& defaults = platform::defaults::UserDefaults::standardUserDefaults();
    // Stored ids are removed first, so the check after the failed look-up proves that a search
    // without a match writes nothing.
    defaults.removeObjectForKey("VendorID");
    defaults.removeObjectForKey("ProductID");

    auto host = std::make_shared<platform::usb::testing::FakeHost>();
    platform::usb::setHostForTesting(host);
    EXPECT_EQ(facade_.locationIDOfMatchingUSBDevice(), 0u);
    EXPECT_FALSE(defaults.objectForKey("VendorID"));

    DeviceEmulator device{EmulatorConfig{}};
    device_emulator::UsbFrontEnd usb(device);
    platform::usb::DeviceProperties other;
    other.idVendor = 0x1111;
    other.idProduct = 0x2222;
    other.locationID = 0x11000000;
    // A foreign scanner is plugged in first, so a look-up that simply took the first device on the
    // bus would return 0x11000000 and fail.
    host->plug(std::make_shared<platform::usb::testing::FakeDevice>(
        other, std::vector{platform::usb::testing::scannerInterface()}));
    usb.attach(*host, kLocation);
    // Two identical devices are attached, and the look-up must return the first, which also has
    // the lower location.
    usb.attach(*host, kLocation + 1);
    EXPECT_EQ(facade_.locationIDOfMatchingUSBDevice(), kLocation);
    // USB vendor ids have 16 bits, so 0x10B6E can match only by its low part, 0x0B6E. The defaults
    // nevertheless receive the full number from the list, not the device's own id.
    EXPECT_EQ(defaults.integerForKey("VendorID"), 0x10B6E);  // the entry's number, as written
    EXPECT_EQ(defaults.integerForKey("ProductID"), 0x0730);
    platform::usb::setHostForTesting(nullptr);
}

// Compares the first entry of the shipped device list with the emulator's model, so the two cannot
// drift apart unnoticed. The ids are compared as numbers, so a different spelling of the same
// hexadecimal value is accepted.
TEST_F(FacadeTest, ModelListMatchesTheEmulatedModel) {
    const auto model =
        platform::PlistValue::readFile(mfp::testing::SourcePath(MFP_EMULATOR_MODEL "/model.plist"));
    const auto list = platform::PlistValue::readFile(
        mfp::testing::SourcePath(MFP_QUANDREL_BUNDLE "/Contents/Resources/DeviceMatching.plist"));
    ASSERT_TRUE(model && list);
    const auto* devices = list->find("devices");
    ASSERT_TRUE(devices && devices->asArray() && !devices->asArray()->empty());
    const auto& entry = devices->asArray()->front();
    const auto text = [](const platform::PlistValue* value) {
        return value && value->asString() ? *value->asString() : std::string();
    };
    EXPECT_EQ(platform::text::scanHexInt(text(entry.find("VendorID"))),
              platform::text::scanHexInt(text(model->find("VendorID"))));
    EXPECT_EQ(platform::text::scanHexInt(text(entry.find("ProductID"))),
              platform::text::scanHexInt(text(model->find("ProductID"))));
    const auto* bonjour = entry.find("ICABonjourTXTRecordKey");
    const auto* modelBonjour = model->find("ICABonjourTXTRecordKey");
    ASSERT_TRUE(bonjour && modelBonjour && bonjour->asArray() && modelBonjour->asArray());
    EXPECT_EQ(text(&bonjour->asArray()->front()), text(&modelBonjour->asArray()->front()));
}

TEST_F(FacadeTest, LibraryCheckGoesThroughItsProbe) {
    // The probe is shared by the whole process. Passing nullptr further down restores the real
    // check, which both the last expectation and later tests need.
    Facade::setLibComProbeForTesting([] { return false; });
    EXPECT_FALSE(Facade::libComIsInstalled());
    Facade::setLibComProbeForTesting([] { return true; });
    EXPECT_TRUE(Facade::libComIsInstalled());
    Facade::setLibComProbeForTesting(nullptr);
    // This test links the communication code statically: the shared library is not loaded.
    EXPECT_FALSE(Facade::libComIsInstalled());
}

// A namespace tool in a temporary install root.
class ProductNameTest : public FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        root_ = scratch_.path("root");
        const std::string tool = root_ + "/Utilities/gantrel.app/Contents/MacOS/Gantrel";
        fs::create_directories(fs::path(tool).parent_path());
        // The stream is a temporary, so the file is closed at the end of the statement. It has to
        // be, as a script still open for writing may fail to start.
        std::ofstream(tool) << "#!/bin/sh\necho '<Namespace>urn:test:other</Namespace>'\n";
        fs::permissions(tool, fs::perms::owner_all);
        ::setenv("MFP_INSTALL_ROOT", root_.c_str(), 1);
        // Forgets a namespace found earlier, so the next look-up runs the tool in the root set
        // just above instead of reusing an old answer.
        resetMethodNamespaceForTesting();
    }
    void TearDown() override {
        // The namespace found through the temporary root is dropped here too, otherwise later
        // tests would go on using urn:test:other.
        resetMethodNamespaceForTesting();
        ::unsetenv("MFP_INSTALL_ROOT");
        FacadeTest::TearDown();
    }
    std::string root_;
};

TEST_F(ProductNameTest, EmptyNetworkAnswerIsAskedOnceMoreInTheOtherNamespace) {
    EmulatorConfig config;
    // The emulator answers only in the fixed namespace, while the tool reports urn:test:other. The
    // first Inquiry therefore brings no name and the second, in the fixed namespace, does; both
    // are in the log.
    config.productNamespace = std::string(kMRVFixedMethodNamespace);
    EmulatedTarget target(Transport::Network, std::move(config), 2);  // tool namespace first
    EXPECT_EQ(facade_.Lstk_GetProductNameByIquiry(), "Tessaline RK730 tq");
    EXPECT_EQ(target.count("Inquiry"), 2u);
}

TEST_F(ProductNameTest, UsbAnswerIsNeverRetried) {
    EmulatorConfig config;
    // An empty name over USB is taken as the final answer. The other namespace is a matter of
    // network requests only, so a second Inquiry would be wrong here.
    config.productName.clear();
    EmulatedTarget target(Transport::Usb, std::move(config), 2);
    EXPECT_EQ(facade_.Lstk_GetProductNameByIquiry(), "");
    EXPECT_EQ(target.count("Inquiry"), 1u);
}

TEST_F(FacadeTest, CancelInTheProgressWindowAbandonsAHeldBackNetworkRequest) {
    EmulatorConfig config = seeded(scratch_);
    // The rule lets three GetPAB commands through and delays the fourth. That is why the user
    // thread waits for four logged commands, and why exactly four may be in the log at the end.
    addFault(config, "GetPAB delay=3000 after=3");
    EmulatedTarget target(Transport::Network, std::move(config), 2);
    MRVWindowedDelegate windows;
    Facade facade(&windows);
    int posted = 0;
    auto& center = platform::notification::NotificationCenter::defaultCenter();
    // The observer is registered under the address of posted, a local variable, so it has to be
    // removed before the test returns.
    center.addObserver(&posted, "ConnectDialogRequestCancel", [&posted](const auto&) { ++posted; });
    // The user presses Cancel once the read is held back.
    std::thread user([&target, &windows] {
        // Both conditions are needed: the request must be held back and the window must exist,
        // otherwise the click would come too early or have no target.
        while (target.device().commands().size() < 4 || windows.progressWindow() == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Widgets may be used only on the main thread, so the click is handed over to it. The main
        // thread is inside the read at that moment, so this works only because the read keeps the
        // run loop going. The window is looked up again since it may have closed meanwhile.
        platform::runloop::performOnMainThread([&windows] {
            if (auto* window = windows.progressWindow())
                QTest::mouseClick(window->btnCancel(), Qt::LeftButton);
        });
    });
    const auto started = std::chrono::steady_clock::now();
    Datas data;
    EXPECT_EQ(readInto(facade, &data), 0x20000004u);
    // The thread uses references to target and windows, so it must have finished before they go
    // out of scope.
    user.join();
    // The held-back request was abandoned: nothing was sent after it.
    EXPECT_EQ(target.device().commands().size(), 4u);
    // The limit is generous for slow machines and mainly catches a cancel that leaves the read
    // hanging.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(windows.progressWindow(), nullptr);
    center.removeObserver(&posted);
}

// Each FacadeOverTransport test runs once over the network and once over USB, so its expectations
// must hold for both. Tests that depend on one transport belong in FacadeTest with an explicit
// Transport.
INSTANTIATE_TEST_SUITE_P(BothTransports, FacadeOverTransport,
                         testing::Values(Transport::Network, Transport::Usb));

}  // namespace
