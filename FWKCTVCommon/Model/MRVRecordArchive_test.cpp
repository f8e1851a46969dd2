/*
 * Checks the record archive in both directions. Records of each kind are written and read back
 * through roundTrip, while foreignArchive makes archives with chosen keys under a chosen class
 * name, to show what missing, competing, mistyped or oversized values do. One test lists a real
 * archive with plistutil to fix the key names that are stored, and the last one reads the fuzz
 * seeds from the source tree named by MFP_SOURCE_DIR, which must be set.
 */
#include "FWKCTVCommon/Model/MRVRecordArchive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "FWKCTVCommon/Model/MRVRecordArchiveFields.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceContactAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceServerAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxGroup.h"
#include "FWKCTVCommon/Model/testing/MRVForeignArchiveObject.h"
#include "FWKCTVCommon/Model/testing/MRVNamedRecord.h"
#include "platform/archive/testing/ArchiveTestRecord.h"
#include "platform/testing/ShellCommand.h"

namespace {

using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;
using platform::archive::KeyedArchiver;
using platform::text::Date;

template <class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& record) {
    // The record travels as a list of one, so this takes the list path of the reader; the archives
    // of foreignArchive take the path for a single root object.
    const auto data = mrvArchiveRecords({record});
    const auto decoded = mrvUnarchiveRecords(data);
    // Null tells the caller that nothing usable came back. Only a record of the wrong class is
    // reported here.
    if (!decoded || decoded->size() != 1) return nullptr;
    auto result = std::dynamic_pointer_cast<T>(decoded->front());
    EXPECT_TRUE(result) << "decoded as another class";
    return result;
}

// One archived object of a record class that writes only what the writer says.
std::vector<std::uint8_t> foreignArchive(const std::string& className,
                                         MRVForeignArchiveObject::Writer writer) {
    // The object itself is the root, a form that mrvUnarchiveRecords takes and
    // mrvUnarchiveRecordList refuses.
    return KeyedArchiver::archivedDataWithRootObject(
        MRVForeignArchiveObject(className, std::move(writer)));
}

TEST(RecordArchive, DeviceAddressesRoundTrip) {
    auto fax = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>(7, "Ann");
    fax->setFaxNumber(std::string("0312"));
    fax->setFavorite(true);
    fax->setIndexKey(std::string("a"));
    fax->setFlag(5);
    fax->setReserve(9);
    const auto faxBack = roundTrip(fax);
    ASSERT_TRUE(faxBack);
    EXPECT_EQ(faxBack->number(), 7);
    EXPECT_EQ(faxBack->name(), "Ann");
    EXPECT_EQ(faxBack->faxNumber(), "0312");
    EXPECT_TRUE(faxBack->isFavorite());
    EXPECT_EQ(faxBack->indexKey(), "a");
    // The archive does not carry these two values through: flag 5 comes back as 1 and reserve 9 as
    // 0.
    EXPECT_EQ(faxBack->getFlag(), 1);
    EXPECT_EQ(faxBack->getReserve(), 0);
    // Reading a record is not an edit, so the count of changes starts at zero.
    EXPECT_EQ(faxBack->changeCount(), 0);
    const auto faxCopy = std::static_pointer_cast<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>(
        fax->copyWithZone());
    // A copy differs from a round trip: it keeps the flag at 5, though the reserve is 0 here as
    // well.
    EXPECT_EQ(faxCopy->getFlag(), 5);
    EXPECT_EQ(faxCopy->getReserve(), 0);

    auto mail = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>(3, "Bob");
    mail->setMailAddress(std::string("bob@example.com"));
    EXPECT_TRUE(roundTrip(mail)->isEqualToRecord(mail.get()));

    auto server = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>(4, "Files");
    server->setServerType(0);
    server->setServer(std::string("ftp.example"));
    server->setShare(std::string("s"));
    server->setPath(std::string("/p"));
    server->setUser(std::string("u"));
    server->setPassword(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
    // 2121 is neither the 139 of a new server nor the 0 that a missing key leaves, so it can only
    // come back by way of the archive.
    server->setServerPort(2121);
    const auto serverBack = roundTrip(server);
    ASSERT_TRUE(serverBack);
    EXPECT_EQ(serverBack->serverType(), 0);
    EXPECT_EQ(serverBack->server(), "ftp.example");
    EXPECT_EQ(serverBack->share(), "s");
    EXPECT_EQ(serverBack->path(), "/p");
    EXPECT_EQ(serverBack->user(), "u");
    // The password is compared as raw bytes, since it is held as bytes and not as text.
    EXPECT_EQ(serverBack->password(), server->password());
    EXPECT_EQ(serverBack->port(), 2121);

    auto contact = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceContactAddress>(8, "Cara");
    contact->setFaxNumber(std::string("0311"));
    contact->setMailAddress(std::string("c@example.com"));
    contact->setFavorite(true);
    contact->setIndexKey(std::string("k"));
    const auto contactBack = roundTrip(contact);
    ASSERT_TRUE(contactBack);
    EXPECT_TRUE(contactBack->isEqualToRecord(contact.get()));
}

TEST(RecordArchive, GroupsCarryMembersAndNumbers) {
    auto a = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>(1, "a");
    auto b = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>(2, "b");
    auto group = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>(5, "Team");
    group->setMembers({a, b});
    const auto back = roundTrip(group);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->members().size(), 2u);
    EXPECT_EQ(back->members().records()[0]->name(), "a");
    // The numbers were never set by hand: they match those of the members given to setMembers, in
    // the same order.
    EXPECT_EQ(back->memIDList(), (std::vector<std::int32_t>{1, 2}));

    auto empty = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>(1, "Empty");
    const auto emptyBack = roundTrip(empty);
    ASSERT_TRUE(emptyBack);
    // A group without members must be readable too, and its empty lists must not refuse it.
    EXPECT_TRUE(emptyBack->members().empty() && emptyBack->memIDList().empty());
}

TEST(RecordArchive, MyFaxRecordsKeepTheirFieldsButGroupsNoTime) {
    auto recipient = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>(11, "Dan");
    recipient->setFaxNumber(std::string("0355"));
    recipient->setCompany(std::string("Acme"));
    recipient->setMemo(std::string("memo"));
    recipient->setFavorite(true);
    recipient->setIndexKey(std::string("d"));
    // The last three digits are not zero, so an archive that rounded the time to whole thousands
    // would fail the comparison below.
    recipient->setTimestamp(Date{1'700'000'000'123});
    const auto back = roundTrip(recipient);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->faxNumber(), "0355");
    EXPECT_EQ(back->company(), "Acme");
    EXPECT_EQ(back->memo(), "memo");
    EXPECT_EQ(back->commMode(), 0);
    EXPECT_TRUE(back->isFavorite());
    EXPECT_EQ(back->indexKey(), "d");
    EXPECT_EQ(back->timestamp(), recipient->timestamp());

    auto group = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>(2, "Clients");
    group->setFavorite(true);
    group->setIndexKey(std::string("c"));
    group->setMembers({recipient});
    const auto groupBack = roundTrip(group);
    ASSERT_TRUE(groupBack);
    // A new group carries the time of its creation. That none comes back shows both that the
    // archive leaves it out and that decoding does not stamp the record anew.
    EXPECT_FALSE(groupBack->timestamp());
    EXPECT_TRUE(groupBack->isFavorite());
    EXPECT_EQ(groupBack->indexKey(), "c");
    EXPECT_EQ(groupBack->members().size(), 1u);
    // 11 is the number of the one recipient put into the group.
    EXPECT_EQ(groupBack->memIDList(), (std::vector<std::int32_t>{11}));
    EXPECT_TRUE(group->copyWithZone()->timestamp()) << "a copy keeps the time";
}

TEST(RecordArchive, MissingKeysStayAbsentAndOwnKeysReplaceTheBaseOnes) {
    // Only two of the class's keys are written; the record is still accepted, and the other fields
    // stay absent.
    const auto fax = mrvUnarchiveRecords(
        foreignArchive("comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress", [](KeyedArchiver& c) {
            c.encodeInt_forKey(9, "Number");
            c.encodeObject_forKey(std::optional<std::string>("Eve"), "Name");
        }));
    ASSERT_TRUE(fax);
    EXPECT_EQ(fax->front()->number(), 9);
    EXPECT_FALSE(fax->front()->indexKey()) << "absent, not empty";
    EXPECT_FALSE(fax->front()->faxNumber());

    // The contact gets both pairs of keys with contradicting values: "Favorite" 0 and "Index Key"
    // "base" against "IsFavorite" true and "IndexKey" "own". The second pair has to win, whatever
    // the first one says.
    const auto contact = mrvUnarchiveRecords(foreignArchive(
        "comKorvalenNdLoomfieldScannerMRVDeviceContactAddress", [](KeyedArchiver& c) {
            c.encodeInt_forKey(0, "Favorite");
            c.encodeObject_forKey(std::optional<std::string>("base"), "Index Key");
            c.encodeBool_forKey(true, "IsFavorite");
            c.encodeObject_forKey(std::optional<std::string>("own"), "IndexKey");
        }));
    ASSERT_TRUE(contact);
    EXPECT_TRUE(contact->front()->isFavorite());
    EXPECT_EQ(contact->front()->indexKey(), "own");

    const auto server = mrvUnarchiveRecords(foreignArchive(
        "comKorvalenNdLoomfieldScannerMRVDeviceServerAddress", [](KeyedArchiver&) {}));
    ASSERT_TRUE(server);
    // A server made by init would have port 139 and type SMB, so the zeros show that the fields
    // are left at their plain start values when no key is present.
    EXPECT_EQ(server->front()->port(), 0) << "decoding does not run init";
    EXPECT_EQ(server->front()->serverType(), 0);
}

TEST(RecordArchive, PlistutilShowsTheKeys) {
    auto fax = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>(7, "Ann");
    auto server = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>(1, "S");
    auto recipient = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>(2, "R");
    auto group = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>(1, "G");
    // The fax is now both an entry of the list and a member of the group, so the archive refers to
    // it from two places.
    group->setMembers({fax});
    const auto data = mrvArchiveRecords({fax, server, recipient, group});
    ASSERT_FALSE(data.empty());

    // The process number keeps test processes that run at the same time from sharing a file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("record_archive_" + std::to_string(::getpid()) + ".bin"))
                                 .string();
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before plistutil opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    const auto listing = shell_test::runCommand("/usr/bin/plistutil -f xml -i " + path + " -o -");
    EXPECT_EQ(listing.status, 0);
    const std::string& xml = listing.output;
    // The listing is already in memory, so the file can go before the checks and does not remain
    // if one of them fails.
    std::filesystem::remove(path);

    // The four records together have to supply every key. Both spellings, "Index Key" and
    // "IndexKey", are wanted, because the kinds do not share one. The search covers the whole
    // listing, so it shows that a key is used but not by which record.
    for (const char* key :
         {"Number",   "Name",       "Index Key", "Favorite",  "FaxNumber", "Flag",     "ServerType",
          "Server",   "Share",      "Path",      "User",      "Port",      "Company",  "Memo",
          "CommMode", "IsFavorite", "IndexKey",  "Timestamp", "Members",   "MemIDList"}) {
        EXPECT_NE(xml.find("<key>" + std::string(key) + "</key>"), std::string::npos) << key;
    }
    EXPECT_NE(xml.find("<string>comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup</string>"),
              std::string::npos);
}

std::vector<std::uint8_t> groupWithNumbers(std::size_t count) {
    // The group holds numbers from 1 up to the count but no members, so the limit on the numbers
    // is met by itself.
    return foreignArchive("comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup",
                          [count](KeyedArchiver& c) {
                              std::vector<std::int64_t> numbers(count);
                              for (std::size_t i = 0; i < count; ++i)
                                  numbers[i] = static_cast<std::int64_t>(i + 1);
                              c.encodeIntegers_forKey(numbers, "MemIDList");
                          });
}

// The array header of a binary list of `from` elements now claims `to`.
void claimCount(std::vector<std::uint8_t>& data, std::uint32_t from, std::uint32_t to) {
    const std::uint8_t header[] = {0xAF,
                                   0x12,
                                   std::uint8_t(from >> 24),
                                   std::uint8_t(from >> 16),
                                   std::uint8_t(from >> 8),
                                   std::uint8_t(from)};
    // In a binary property list, 0xAF marks an array whose count follows, and 0x12 an integer of
    // four bytes, highest first. For 70000 the bytes sought are AF 12 00 01 11 70; with 10000000
    // as the new count the last four become 00 98 96 80. The length of the data does not change,
    // so everything behind the header stays where it was.
    const auto at = std::search(data.begin(), data.end(), std::begin(header), std::end(header));
    ASSERT_NE(at, data.end());
    at[2] = std::uint8_t(to >> 24);
    at[3] = std::uint8_t(to >> 16);
    at[4] = std::uint8_t(to >> 8);
    at[5] = std::uint8_t(to);
}

TEST(RecordArchive, HostileArchivesGiveNone) {
    // With the class registered, this archive decodes to a real object, so the refusal comes from
    // the check that it is a record and not from an unknown name.
    platform::archive::testing::ArchiveTestRecord::registerClass();
    platform::archive::testing::ArchiveTestRecord other;
    other.name = "not a record";
    EXPECT_FALSE(mrvUnarchiveRecords(KeyedArchiver::archivedDataWithRootObject(other)));
    EXPECT_FALSE(mrvUnarchiveRecords(foreignArchive("NSObject", [](KeyedArchiver&) {})));
    // The common base of the groups is not one of the eight registered kinds, so its name must not
    // produce a record.
    EXPECT_FALSE(mrvUnarchiveRecords(
        foreignArchive("comKorvalenNdLoomfieldScannerMRVGroupRecord", [](KeyedArchiver&) {})));

    // The limit itself passes and one more does not: 500 numbers are read, 501 are refused.
    EXPECT_TRUE(mrvUnarchiveRecords(groupWithNumbers(kMaxArchivedMembers)));
    EXPECT_FALSE(mrvUnarchiveRecords(groupWithNumbers(kMaxArchivedMembers + 1)));
    // More than 65535 elements are needed so that the count is written in four bytes; only then
    // can ten million be put in its place. The reader has to refuse a count that the data cannot
    // back.
    auto tenMillion = groupWithNumbers(70000);
    claimCount(tenMillion, 70000, 10'000'000);
    EXPECT_FALSE(mrvUnarchiveRecords(tenMillion));

    // The name has 1048576 bytes, sixteen times the limit for a text.
    EXPECT_FALSE(mrvUnarchiveRecords(
        foreignArchive("comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress", [](KeyedArchiver& c) {
            c.encodeObject_forKey(std::optional<std::string>(std::string(1 << 20, 'n')), "Name");
        })));
    // The key is present, so the integer must count as unfit and not as a missing address.
    EXPECT_FALSE(mrvUnarchiveRecords(
        foreignArchive("comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress",
                       [](KeyedArchiver& c) { c.encodeInt_forKey(5, "MailAddress"); })))
        << "a value of the wrong type";

    // A fax group whose member is an e-mail address.
    auto group = mrvNamedRecord<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>(1, "G");
    // The address goes straight into the member set, not through setMembers. An e-mail address is
    // a valid record by itself, so the refusal rests on its being in a group of another kind.
    group->members().insert(comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create());
    EXPECT_FALSE(mrvUnarchiveRecords(mrvArchiveRecords({group})));

    // These six bytes begin the signature of a binary property list, but nothing follows them.
    EXPECT_FALSE(mrvUnarchiveRecords(std::vector<std::uint8_t>{'b', 'p', 'l', 'i', 's', 't'}));
}

TEST(RecordArchive, RecordCountIsBounded) {
    std::vector<MRVAddressRecordPointer> many(kMaxArchivedRecords + 1);
    // Each entry is an object of its own, and an empty group is acceptable by itself, so only the
    // number of 4097 can refuse the list.
    for (auto& r : many) r = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::create();
    EXPECT_FALSE(mrvUnarchiveRecords(mrvArchiveRecords(many)));
}

TEST(RecordArchive, FuzzSeedsReadAsExpected) {
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("MFP_SOURCE_DIR")) / "testdata/fuzz/address_book_archive";
    std::size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The empty braces make a default iterator, which stands for the end of the stream, so the
        // whole file is read.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        const auto records = mrvUnarchiveRecords(bytes);
        // Only the seed with this name may be readable; every other file in the folder must be
        // refused. A new seed that decodes would therefore fail here until the condition is
        // extended.
        const bool good = entry.path().filename() == "every_kind";
        EXPECT_EQ(records.has_value(), good) << entry.path();
        if (good && records) {
            EXPECT_EQ(records->size(), 9u);
        }
        ++seeds;
    }
    // Guards against a folder with too few files, where the loop would check little or nothing:
    // there must be at least one seed besides the readable one.
    EXPECT_GE(seeds, 2u);
}

}  // namespace
