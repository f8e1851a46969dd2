/*
 * Turns command-line arguments into address-book records and an archive file, and an archive back
 * into tab-separated lines. runArchive makes each record through the kind table, fills it with
 * setValue, and links groups only after the last argument, so a group may stand before its
 * members. runDecode goes the other way, with the same table for the names and valueOf for the
 * last column. Exit codes are 0 for success, 1 for a file that fails and 2 for bad arguments.
 */
#include "tools/abook/AbookArchive.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCTVCommon/Model/MRVRecordArchive.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceContactAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceServerAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxGroup.h"

namespace {

using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;
using Group = comKorvalenNdLoomfieldScannerMRVGroupRecord;

// The tool's names of the eight kinds; what VALUE means for each.
struct KindName {
    const char* name;
    const MRVRecordKind& (*kind)();
};

const KindName kKinds[] = {
    {"fax", &comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::classKind},          // fax number
    {"fax-group", &comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::classKind},      // members
    {"email", &comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::classKind},      // address
    {"email-group", &comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::classKind},  // members
    {"server", &comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::classKind},    // host
    {"contact", &comKorvalenNdLoomfieldScannerMRVDeviceContactAddress::classKind},  // FAX/MAIL
    {"myfax", &comKorvalenNdLoomfieldScannerMRVMyFaxAddress::classKind},            // fax number
    {"myfax-group", &comKorvalenNdLoomfieldScannerMRVMyFaxGroup::classKind},        // members
};

const MRVRecordKind* kindNamed(const std::string& name) {
    for (const KindName& k : kKinds) {
        if (name == k.name) return &k.kind();
    }
    return nullptr;
}

const char* nameOfKind(const MRVRecordKind& kind) {
    for (const KindName& k : kKinds) {
        // Kinds are compared by address, which relies on classKind() returning the same object at
        // each call.
        if (&k.kind() == &kind) return k.name;
    }
    return "?";
}

// The whole text has to be a decimal 32-bit number: "12" gives 12 and "-5" gives -5, while "",
// "12x", "+5" and "2147483648" give none.
std::optional<std::int32_t> parseNumber(const std::string& text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Comma-separated member numbers into the group's number list.
bool setMemberNumbers(Group& group, const std::string& value) {
    std::size_t start = 0;
    while (start < value.size()) {
        // For "3,7" the first comma is at 1 and yields 3; then start is 2, no comma is left, the
        // size 3 serves as the end, and 7 follows. A trailing comma is accepted, but an empty item
        // between two commas fails as a number.
        const std::size_t comma = std::min(value.find(',', start), value.size());
        const auto number = parseNumber(value.substr(start, comma - start));
        if (!number) return false;
        group.memIDList().push_back(*number);
        start = comma + 1;
    }
    return true;
}

bool setValue(Record& record, const std::string& value) {
    // Groups are records too, so they are picked out before type() is asked. Only their value can
    // be refused.
    if (auto* group = dynamic_cast<Group*>(&record)) return setMemberNumbers(*group, value);
    if (record.type() == 3) {
        record.setServer(value);
    } else if (record.type() == 2) {
        record.setMailAddress(value);
    } else if (record.type() == 0) {
        const std::size_t slash = value.find('/');
        record.setFaxNumber(value.substr(0, slash));
        if (slash != std::string::npos) record.setMailAddress(value.substr(slash + 1));
    } else {
        record.setFaxNumber(value);
    }
    return true;
}

// Members come from the records of the member kind given on the same command line.
void linkGroups(const std::vector<MRVAddressRecordPointer>& records) {
    for (const auto& record : records) {
        auto* group = dynamic_cast<Group*>(record.get());
        if (group == nullptr) continue;
        std::vector<MRVAddressRecordPointer> pool;
        for (const auto& candidate : records) {
            if (&candidate->kind() == group->memberClass()) pool.push_back(candidate);
        }
        group->linkMembersFromPool(pool);
    }
}

// The inverse of setValue for groups: member numbers 3 and 7 come out as "3,7". Another record
// without information gives an empty text.
std::string valueOf(const Record& record) {
    if (const auto* group = dynamic_cast<const Group*>(&record)) {
        std::string numbers;
        for (std::int32_t n : group->memIDList()) {
            if (!numbers.empty()) numbers += ',';
            numbers += std::to_string(n);
        }
        return numbers;
    }
    return record.information().value_or("");
}

int usageError(const char* message) {
    std::fprintf(stderr, "abook: %s\n", message);
    return 2;
}

}  // namespace

int runArchive(const std::vector<std::string>& args) {
    std::vector<MRVAddressRecordPointer> records;
    std::string out;
    // The loop header has no step: --out advances by two and --kind by five. NAME and VALUE are
    // taken by position, so they may begin with dashes. A repeated --out replaces the earlier one.
    for (std::size_t i = 0; i < args.size();) {
        if (args[i] == "--out" && i + 1 < args.size()) {
            out = args[i + 1];
            i += 2;
            continue;
        }
        // Four more arguments must follow --kind: with five in all and i at 0, index 4 is the last
        // and passes. A final --out without a file also ends here.
        if (args[i] != "--kind" || i + 4 >= args.size()) {
            return usageError("archive [--kind K NUMBER NAME VALUE]... --out FILE");
        }
        const MRVRecordKind* kind = kindNamed(args[i + 1]);
        const auto number = parseNumber(args[i + 2]);
        if (kind == nullptr || !number) return usageError("unknown kind or bad number");
        MRVAddressRecordPointer record = kind->make();
        record->setNumber(*number);
        record->setName(args[i + 3]);
        if (!setValue(*record, args[i + 4])) return usageError("bad member numbers");
        records.push_back(std::move(record));
        i += 5;
    }
    if (out.empty()) return usageError("archive needs --out FILE");
    linkGroups(records);
    const auto data = mrvArchiveRecords(records);
    // Empty data counts as a failure and is tested first, so that nothing is written for it.
    if (data.empty() ||
        !comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine().writeToFileWithData_withData(
            out, data)) {
        std::fprintf(stderr, "abook: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int runDecode(const std::vector<std::string>& args) {
    if (args.size() != 1) return usageError("decode FILE");
    std::ifstream in(args[0], std::ios::binary);
    // A file that cannot be opened gives no bytes and is judged by mrvUnarchiveRecords like an
    // empty one.
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    const auto records = mrvUnarchiveRecords(data);
    if (!records) {
        std::fprintf(stderr, "abook: %s is not an archive of address-book records\n",
                     args[0].c_str());
        return 1;
    }
    for (const auto& record : *records) {
        std::cout << nameOfKind(record->kind()) << '\t' << record->number() << '\t'
                  << record->name().value_or("") << '\t' << valueOf(*record) << '\n';
    }
    return 0;
}
