// What the record editor panel asks of the document that holds the records: lookups (answered
// as the data controller answers them), the records of a class and an address's groups, and the
// changes the panel makes on OK.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "FWKCTVCommon/Model/MRVRecordSet.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

class MRVRecordChangeDelegate {
public:
    using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;
    using Pointer = MRVAddressRecordPointer;
    using Text = Record::Text;

    virtual ~MRVRecordChangeDelegate() = default;
    // Before `record` takes `number`: the other record of the class holding it goes.
    virtual void recordWillChangeNumber_number(Record& record, std::int32_t number) = 0;
    virtual std::vector<Pointer> recordsOfClass(const MRVRecordKind& kind) = 0;
    virtual std::optional<MRVRecordSet> membershipOfAddress(const Pointer& record) = 0;
    // Adds a new record to its pool (with undo), letting another holding its number go first.
    virtual void addRecord(const Pointer& record) = 0;
    // The address leaves its groups outside `groups` and joins each of them.
    virtual void setMembership_ofAddress(const MRVRecordSet& groups, const Pointer& address) = 0;
    virtual Pointer recordOfClass_number(const MRVRecordKind& kind, std::int32_t number) = 0;
    virtual Pointer recordOfClass_name(const MRVRecordKind& kind, const Text& name) = 0;
    virtual Pointer recordOfClass_name_faxNumber_excludes(const MRVRecordKind& kind,
                                                          const Text& name, const Text& faxNumber,
                                                          const Record* excluded) = 0;
    virtual Pointer recordOfClass_name_mailAddress_excludes(const MRVRecordKind& kind,
                                                            const Text& name,
                                                            const Text& mailAddress,
                                                            const Record* excluded) = 0;
    virtual Pointer recordOfClass_name_server_excludes(const MRVRecordKind& kind, const Text& name,
                                                       const Text& server,
                                                       const Record* excluded) = 0;
    virtual Pointer recordOfClass_number_excludes(const MRVRecordKind& kind, std::int32_t number,
                                                  const Record* excluded) = 0;
    virtual Pointer recordOfClass_name_mailAddress_faxNumber_excludes(const MRVRecordKind& kind,
                                                                      const Text& name,
                                                                      const Text& mailAddress,
                                                                      const Text& faxNumber,
                                                                      const Record* excluded) = 0;
    // Device groups drop their members without an address.
    virtual void validateGroupMembers() = 0;
};
