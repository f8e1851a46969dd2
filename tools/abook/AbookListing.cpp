/*
 * Converts a record set to tab-separated text and back. For output, the device lists are sorted by
 * number and the PC-fax lists keep their own order. For input, each line is split at its tabs and
 * stored according to its first word and its number of fields. Groups hold bare member numbers
 * until the last line is read and are linked to their records only then, so a group may stand
 * before its members.
 */
#include "tools/abook/AbookListing.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace {

using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;

template <class T>
std::vector<std::shared_ptr<T>> byNumber(const std::vector<std::shared_ptr<T>>& records) {
    // Sorts a copy of the pointers, so the data set keeps its order while the records stay shared.
    // The stable sort keeps records with equal numbers in their list order, which makes the text
    // repeatable.
    std::vector<std::shared_ptr<T>> sorted(records);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a->number() < b->number(); });
    return sorted;
}

// Sorts its own copy, so the group's list keeps its order; 3,1,2 prints as "1,2,3". Repeated
// numbers are kept.
std::string members(const comKorvalenNdLoomfieldScannerMRVGroupRecord& group) {
    // The numbers as the device sent them; the linked members for a group built here.
    std::vector<std::int32_t> numbers = group.memIDList();
    if (numbers.empty()) {
        for (const auto& member : group.members()) numbers.push_back(member->number());
    }
    std::sort(numbers.begin(), numbers.end());
    std::string out;
    for (std::int32_t n : numbers) out += (out.empty() ? "" : ",") + std::to_string(n);
    return out;
}

// A tab is added only once out holds something, so the first field must not be empty; callers pass
// the kind word there. Later fields may be empty and still keep their column.
std::string line(std::initializer_list<std::string> fields) {
    std::string out;
    for (const auto& field : fields) out += (out.empty() ? "" : "\t") + field;
    return out + "\n";
}

std::string text(const std::optional<std::string>& value) { return value.value_or(""); }

std::vector<std::string> split(const std::string& row, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(row);
    while (std::getline(in, field, separator)) fields.push_back(field);
    // getline yields nothing after a final separator, so the empty last field is added by hand. An
    // e-mail row with no address, "email", "3", "Ann" and a closing tab, would otherwise give
    // three fields and fail the test for four. An empty row gives no fields, which is how a group
    // without members reads.
    if (!row.empty() && row.back() == separator) fields.emplace_back();
    return fields;
}

// The whole field must be a decimal number that fits 32 bits. Empty text, "12a", a leading space
// or plus sign and an overflowing value all give none; a minus sign is accepted.
std::optional<std::int32_t> number(const std::string& field) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

// The group joins the list only after every member number has parsed, so "3,x" or "1,,2" rejects
// the line and adds nothing. The numbers keep the order of the text, and linking them to records
// is left to datasOfListing.
template <class Group>
bool readGroup(const std::vector<std::string>& f, std::vector<std::shared_ptr<Group>>& to) {
    if (f.size() != 4) return false;
    auto group = Group::create();
    group->setNumber(number(f[1]).value_or(0));
    group->setName(f[2]);
    for (const auto& member : split(f[3], ',')) {
        const auto n = number(member);
        if (!n) return false;
        group->memIDList().push_back(*n);
    }
    to.push_back(group);
    return true;
}

// Needs at least one field, which holds because datasOfListing skips empty rows. Subject and body
// are tested before the number check, since their second field is free text. Past that check f[1]
// is known to be a number, which the later branches rely on when they dereference it.
bool readRow(const std::vector<std::string>& f, Datas& datas) {
    const std::string& kind = f[0];
    if (kind == "subject" && f.size() == 2) {
        datas.setEmailSubject(f[1]);
    } else if (kind == "body" && f.size() == 2) {
        datas.setEmailBody(f[1]);
    } else if (f.size() < 3 || !number(f[1])) {
        return false;
    } else if (kind == "email" && f.size() == 4) {
        auto r = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create();
        r->setNumber(*number(f[1]));
        r->setName(f[2]);
        r->setMailAddress(f[3]);
        datas.deviceEmailAddrs().push_back(r);
    } else if (kind == "fax" && f.size() == 6) {
        auto r = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
        r->setNumber(*number(f[1]));
        r->setName(f[2]);
        r->setFaxNumber(f[3]);
        r->setFlag(static_cast<std::uint8_t>(number(f[4]).value_or(0)));
        r->setReserve(static_cast<std::uint8_t>(number(f[5]).value_or(0)));
        datas.deviceFaxAddrs().push_back(r);
    } else if (kind == "server" && f.size() == 9) {
        // A type or port that is not a number reads as 0 without rejecting the line, unlike the
        // record number. No password is set, as the listing carries none.
        auto r = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::create();
        r->setNumber(*number(f[1]));
        r->setName(f[2]);
        r->setServerType(number(f[3]).value_or(0));
        r->setServer(f[4]);
        r->setServerPort(number(f[5]).value_or(0));
        r->setUser(f[6]);
        r->setPath(f[7]);
        r->setShare(f[8]);
        datas.deviceServerAddrs().push_back(r);
    } else if (kind == "myfax" && f.size() == 6) {
        auto r = comKorvalenNdLoomfieldScannerMRVMyFaxAddress::create();
        r->setNumber(*number(f[1]));
        r->setName(f[2]);
        r->setFaxNumber(f[3]);
        r->setCompany(f[4]);
        r->setMemo(f[5]);
        datas.myFaxAddrs().push_back(r);
    } else if (kind == "myfax-group") {
        // Group kinds are matched without a field count because readGroup makes that test itself.
        return readGroup(f, datas.myFaxGroups());
    } else if (kind == "email-group") {
        return readGroup(f, datas.deviceEmailGroups());
    } else if (kind == "fax-group") {
        return readGroup(f, datas.deviceFaxGroups());
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::string listingOf(const Datas& datas) {
    std::string out;
    for (const auto& r : byNumber(datas.deviceEmailAddrs()))
        out +=
            line({"email", std::to_string(r->number()), text(r->name()), text(r->mailAddress())});
    for (const auto& g : byNumber(datas.deviceEmailGroups()))
        out += line({"email-group", std::to_string(g->number()), text(g->name()), members(*g)});
    for (const auto& r : byNumber(datas.deviceServerAddrs()))
        out += line({"server", std::to_string(r->number()), text(r->name()),
                     std::to_string(r->serverType()), text(r->server()), std::to_string(r->port()),
                     text(r->user()), text(r->path()), text(r->share())});
    for (const auto& r : byNumber(datas.deviceFaxAddrs()))
        out += line({"fax", std::to_string(r->number()), text(r->name()), text(r->faxNumber()),
                     std::to_string(r->getFlag()), std::to_string(r->getReserve())});
    for (const auto& g : byNumber(datas.deviceFaxGroups()))
        out += line({"fax-group", std::to_string(g->number()), text(g->name()), members(*g)});
    if (!datas.emailSubject().empty()) out += line({"subject", datas.emailSubject()});
    if (!datas.emailBody().empty()) out += line({"body", datas.emailBody()});
    // These two lists are not sorted, so their order survives being written and read back.
    for (const auto& r : datas.myFaxAddrs())
        out += line({"myfax", std::to_string(r->number()), text(r->name()), text(r->faxNumber()),
                     text(r->company()), text(r->memo())});
    for (const auto& g : datas.myFaxGroups())
        out += line({"myfax-group", std::to_string(g->number()), text(g->name()), members(*g)});
    return out;
}

std::optional<Datas> datasOfListing(const std::string& listing, std::string* error) {
    Datas datas;
    std::istringstream in(listing);
    std::string row;
    int lineNumber = 0;
    while (std::getline(in, row)) {
        // Empty lines are counted before they are skipped, so the number in the message matches
        // the line in the text, starting from 1.
        ++lineNumber;
        if (row.empty()) continue;
        // The first bad line ends the reading, and the records gathered so far are dropped with
        // the local data set.
        if (!readRow(split(row, '\t'), datas)) {
            if (error) *error = "line " + std::to_string(lineNumber) + " is not a record";
            return std::nullopt;
        }
    }
    // Each kind of group is linked against the records of its own kind, so the same number in
    // another list does not matter.
    for (const auto& g : datas.deviceFaxGroups()) g->linkMembersFromPool(datas.deviceFaxAddrs());
    for (const auto& g : datas.deviceEmailGroups())
        g->linkMembersFromPool(datas.deviceEmailAddrs());
    for (const auto& g : datas.myFaxGroups()) g->linkMembersFromPool(datas.myFaxAddrs());
    return datas;
}
