// Byte fixtures written by testdata/abook/make_fixtures.py, and small record makers.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Common/testing/TestPaths.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

namespace mrv_pab_testing {

// Supplies test input in two forms: raw bytes loaded from fixture files, and address records built
// in memory through their setters. The fax and email makers produce the members that groupOf then
// collects into a group.
inline std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream in(mfp::testing::SourcePath(MFP_ABOOK_FIXTURES "/" + name), std::ios::binary);
    // A file that cannot be opened yields an empty vector and no error, so a wrong fixture name
    // shows up only in the checks that use the bytes.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress> faxRecord(
    std::int32_t number, const std::string& name, const std::string& faxNumber) {
    auto record = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
    record->setNumber(number);
    record->setName(name);
    record->setFaxNumber(faxNumber);
    return record;
}

inline std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress> emailRecord(
    std::int32_t number, const std::string& name, const std::string& address) {
    auto record = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create();
    record->setNumber(number);
    record->setName(name);
    record->setMailAddress(address);
    return record;
}

// Group appears only in the return type and cannot be deduced, so callers have to name it; Member
// can follow from a typed vector argument.
template <class Group, class Member>
std::shared_ptr<Group> groupOf(std::int32_t number, const std::string& name,
                               const std::vector<std::shared_ptr<Member>>& members) {
    auto group = Group::create();
    group->setNumber(number);
    group->setName(name);
    for (const auto& member : members) group->members().insert(member);
    return group;
}

}  // namespace mrv_pab_testing
