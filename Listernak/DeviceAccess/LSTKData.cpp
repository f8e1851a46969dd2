// The exported record-set functions. Only Create and Add can fail inside; the others read or
// store a field and have no exception frame.
#include <new>

#include "Listernak/DeviceAccess/LSTKDataSet.h"
#include "Listernak/DeviceAccess/LstkFrame.h"

namespace {

template <class Record>
std::uint32_t SetLimit(LSTKDATA* data, std::int32_t limit) {
    if (data == nullptr) return LSTKERR_NULL_DATA;
    data->Limit<Record>() = limit;
    return LSTKERR_NOERR;
}

// A null set counts as 0, so a caller cannot tell it from an empty one by this value.
template <class Record>
std::int32_t GetCount(const LSTKDATA* data) {
    return data == nullptr ? 0 : static_cast<std::int32_t>(data->Records<Record>().size());
}

template <class Record>
std::uint32_t GetAt(const LSTKDATA* data, std::int32_t index, Record* out) {
    if (data == nullptr) return LSTKERR_NULL_DATA;
    const auto& records = data->Records<Record>();
    // Valid indexes run from 0 to size - 1: with 3 records, 2 is accepted and 3 gives
    // LSTKERR_INDEX. The negative test comes before the cast to an unsigned type.
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return LSTKERR_INDEX;
    // With a null out the index is still checked, so a caller can ask whether a record exists
    // without copying it.
    if (out != nullptr) *out = records[static_cast<std::size_t>(index)];
    return LSTKERR_NOERR;
}

template <class Record>
std::uint32_t Add(LSTKDATA* data, std::int32_t count, const Record* records) {
    if (data == nullptr) return LSTKERR_NULL_DATA;
    // A count of 0 is accepted even with null records; a null pointer is refused only when there
    // is something to read.
    if (count < 0 || (count > 0 && records == nullptr)) return LSTKERR_PARAM;
    return Lstk::RunInFrame([&] { return data->Add(count, records); });
}

}  // namespace

// Kind is pasted into the exported names and Record selects the template. SetLimit and GetCount
// must name the type because none of their parameters carries it; GetAt and Add deduce it from the
// record pointer.
#define LSTK_RECORD_FUNCTIONS(Kind, Record)                                                   \
    uint32_t LSTKData_SetLimit_##Kind(LSTKDATA* data, int32_t limit) {                        \
        return SetLimit<Record>(data, limit);                                                 \
    }                                                                                         \
    int32_t LSTKData_GetCount_##Kind(const LSTKDATA* data) { return GetCount<Record>(data); } \
    uint32_t LSTKData_GetAt_##Kind(const LSTKDATA* data, int32_t index, Record* out) {        \
        return GetAt(data, index, out);                                                       \
    }                                                                                         \
    uint32_t LSTKData_Add_##Kind(LSTKDATA* data, int32_t count, const Record* records) {      \
        return Add(data, count, records);                                                     \
    }

extern "C" {

// The caller may be C code, which cannot handle a C++ exception, so a failed allocation or
// constructor is logged and reported as null.
LSTKDATA* LSTKData_Create(void) {
    try {
        return new LSTKDATA();
    } catch (...) {
        LSTK_LOG(Lstk::kLogFailure, "LSTKData_Create: allocate LSTKDATA failed.\n");
        return nullptr;
    }
}

// Deleting null does nothing. The pointer must come from LSTKData_Create and is invalid
// afterwards.
void LSTKData_Delete(LSTKDATA* data) { delete data; }

// One line defines the four exported functions of a record kind, here LSTKData_SetLimit_MyFax and
// its three companions.
LSTK_RECORD_FUNCTIONS(MyFax, tag_LSTK_MYFAX)
LSTK_RECORD_FUNCTIONS(MyFaxGroup, tag_LSTK_MYFAX_GROUP)
LSTK_RECORD_FUNCTIONS(Fax, tag_LSTK_FAX)
LSTK_RECORD_FUNCTIONS(FaxGroup, tag_LSTK_FAX_GROUP)
LSTK_RECORD_FUNCTIONS(EMail, tag_LSTK_EMAIL)
LSTK_RECORD_FUNCTIONS(EMailGroup, tag_LSTK_EMAIL_GROUP)
LSTK_RECORD_FUNCTIONS(ServerAddress, tag_LSTK_SERVERADDRESS)
LSTK_RECORD_FUNCTIONS(EMailSubject, tag_LSTK_EMAIL_SUBJECT)
LSTK_RECORD_FUNCTIONS(EMailBody, tag_LSTK_EMAIL_BODY)

}  // extern "C"
