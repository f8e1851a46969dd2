// Record access on a data set: add, take, count and limit per kind, the subject and the body.
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "Logger/Logger.h"

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;

// Appends count entries that all point to the same record, so a later change to that record shows
// in each of them. The limit does not stop the insertion: with 199 entries, a count of 2 and a
// limit of 200, the list grows to 201 and kMRVFacadeLimitReached tells the caller that it is now
// over.
template <class T>
std::uint32_t Facade::AddObj_withNumb_inMax_inObj(List<T>* list, std::uint32_t count,
                                                  std::uint32_t limit,
                                                  const std::shared_ptr<T>& object) {
    if (list == nullptr || !object) return kMRVPABBadArgument;
    // Adding nothing counts as a caller's mistake and not as a success.
    if (count == 0) {
        MRV_LOG_ERROR("invalid num");
        return kMRVPABBadArgument;
    }
    // A very large count can make the list throw while it grows. Callers of the facade expect a
    // status, so the exception ends here.
    try {
        // Read before the insertion, because the sum below needs the old size. The 64-bit type
        // keeps before + count from wrapping when count is near the 32-bit maximum.
        const std::uint64_t before = list->size();
        list->insert(list->end(), count, object);
        return before + count > limit ? kMRVFacadeLimitReached : kMRVPABSuccess;
    } catch (...) {
        MRV_LOG_FATAL("appear exception in block processing.");
        return kMRVPABGeneralError;
    }
}

// Generates the add, take, count and set-limit methods for one kind of record. Without a data set
// they return kMRVFacadeNoDataSet, except the count, which gives 0 just as for an empty list.
// Indexes start at 0, so an empty list refuses every index. A null outRecord only tests whether
// the index exists. Setting a limit below the current size removes nothing; it matters at the next
// add. Line comments cannot go inside the body, since the joined lines would turn the rest of the
// macro into comment.
#define MRV_FACADE_DATA_KIND(Kind, Class, Arg, list, limit, setLimit)                            \
    std::uint32_t Facade::LSTKData_Add_##Kind##_inNum_in##Arg(                                   \
        Datas* data, std::uint32_t count, const std::shared_ptr<Class>& record) {                \
        if (data == nullptr) {                                                                   \
            MRV_LOG_ERROR("invalid pData");                                                      \
            return kMRVFacadeNoDataSet;                                                          \
        }                                                                                        \
        return AddObj_withNumb_inMax_inObj(&data->list(), count, data->limit(), record);         \
    }                                                                                            \
    std::uint32_t Facade::LSTKData_GetAt_##Kind##_inIndex_out##Arg(                              \
        Datas* data, std::uint32_t index, std::shared_ptr<Class>* outRecord) {                   \
        if (data == nullptr) {                                                                   \
            MRV_LOG_ERROR("invalid pData");                                                      \
            return kMRVFacadeNoDataSet;                                                          \
        }                                                                                        \
        if (index >= data->list().size()) {                                                      \
            MRV_LOG_ERROR("invalid index");                                                      \
            return kMRVFacadeIndexOutOfRange;                                                    \
        }                                                                                        \
        if (outRecord != nullptr) *outRecord = data->list()[index];                              \
        return kMRVPABSuccess;                                                                   \
    }                                                                                            \
    std::uint32_t Facade::LSTKData_GetCount_##Kind(const Datas* data) {                          \
        if (data == nullptr) {                                                                   \
            MRV_LOG_ERROR("invalid pData");                                                      \
            return 0;                                                                            \
        }                                                                                        \
        return GetCount(&data->list());                                                          \
    }                                                                                            \
    std::uint32_t Facade::LSTKData_SetLimit_##Kind##_inLimit(Datas* data, std::uint32_t value) { \
        if (data == nullptr) {                                                                   \
            MRV_LOG_ERROR("invalid pData");                                                      \
            return kMRVFacadeNoDataSet;                                                          \
        }                                                                                        \
        data->setLimit(value);                                                                   \
        return kMRVPABSuccess;                                                                   \
    }

// The first argument names the method and the third its parameter suffix. They are separate
// because they differ for some kinds: EMailGroup goes with EmailGroup, and ServerAddress with
// Server. The last three are the data set's accessors, so this use ties
// LSTKData_Add_MyFax_inNum_inMyFax to myFaxAddrs and myFaxLimit.
MRV_FACADE_DATA_KIND(MyFax, comKorvalenNdLoomfieldScannerMRVMyFaxAddress, MyFax, myFaxAddrs,
                     myFaxLimit, setMyFaxLimit)
MRV_FACADE_DATA_KIND(MyFaxGroup, comKorvalenNdLoomfieldScannerMRVMyFaxGroup, MyFaxGroup,
                     myFaxGroups, myFaxGroupLimit, setMyFaxGroupLimit)
MRV_FACADE_DATA_KIND(Contact, comKorvalenNdLoomfieldScannerMRVDeviceContactAddress, Contact,
                     deviceContactAddrs, contactLimit, setContactLimit)
MRV_FACADE_DATA_KIND(Fax, comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress, Fax, deviceFaxAddrs,
                     faxLimit, setFaxLimit)
MRV_FACADE_DATA_KIND(Email, comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress, Email,
                     deviceEmailAddrs, emailLimit, setEmailLimit)
MRV_FACADE_DATA_KIND(FaxGroup, comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup, FaxGroup,
                     deviceFaxGroups, faxGroupLimit, setFaxGroupLimit)
MRV_FACADE_DATA_KIND(EMailGroup, comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup, EmailGroup,
                     deviceEmailGroups, emailGroupLimit, setEmailGroupLimit)
MRV_FACADE_DATA_KIND(ServerAddress, comKorvalenNdLoomfieldScannerMRVDeviceServerAddress, Server,
                     deviceServerAddrs, serverAddressLimit, setServerAddressLimit)
#undef MRV_FACADE_DATA_KIND

namespace {

// The member pointer selects the field, so subject and body share one null check. An absent text
// is stored as an empty one, and the two cannot be told apart afterwards.
std::uint32_t setText(Facade::Datas* data, const std::optional<std::string>& text,
                      void (Facade::Datas::*set)(std::string)) {
    if (data == nullptr) {
        MRV_LOG_ERROR("invalid pData");
        return kMRVFacadeNoDataSet;
    }
    (data->*set)(text.value_or(std::string()));
    return kMRVPABSuccess;
}

// Adds to the end of out and keeps what is already there, so a caller who wants only the stored
// text has to pass an empty string. A null out gives the same status as a missing data set, but
// without a log line.
std::uint32_t appendText(const Facade::Datas* data, std::string* out,
                         const std::string& (Facade::Datas::*get)() const) {
    if (data == nullptr) {
        MRV_LOG_ERROR("invalid pData");
        return kMRVFacadeNoDataSet;
    }
    if (out == nullptr) return kMRVFacadeNoDataSet;
    out->append((data->*get)());
    return kMRVPABSuccess;
}

// A data set holds at most one such text, so the count is 1 or 0. An empty text counts as none,
// and so does a missing data set.
std::uint32_t textCount(const Facade::Datas* data,
                        const std::string& (Facade::Datas::*get)() const) {
    if (data == nullptr) {
        MRV_LOG_ERROR("invalid pData");
        return 0;
    }
    return (data->*get)().empty() ? 0 : 1;
}

}  // namespace

// Replaces the subject despite its name: after two calls only the second text remains. Passing no
// text clears it, and the count then goes back to 0.
std::uint32_t Facade::LSTKData_Add_EMailSubject_inEmailSubject(
    Datas* data, const std::optional<std::string>& text) {
    return setText(data, text, &Datas::setEmailSubject);
}
// Follows the same rule as the subject, on a field of its own, so setting one leaves the other
// unchanged.
std::uint32_t Facade::LSTKData_Add_EMailBody_inEmailBody(Datas* data,
                                                         const std::optional<std::string>& text) {
    return setText(data, text, &Datas::setEmailBody);
}
// Succeeds with nothing appended when no subject is set; the count is what tells a caller whether
// there is one.
std::uint32_t Facade::LSTKData_GetAt_EMailSubject_outEmailSubject(const Datas* data,
                                                                  std::string* outText) {
    return appendText(data, outText, &Datas::emailSubject);
}
// Reading subject and body into the same string joins them without a separator, since both calls
// append.
std::uint32_t Facade::LSTKData_GetAt_EMailBody_outEmailBody(const Datas* data,
                                                            std::string* outText) {
    return appendText(data, outText, &Datas::emailBody);
}
// Gives the subject the same count call as the record lists have, so a caller can ask before
// reading.
std::uint32_t Facade::LSTKData_GetCount_EMailSubject(const Datas* data) {
    return textCount(data, &Datas::emailSubject);
}
// Tests only for emptiness: a body of a single space or line break still counts as 1.
std::uint32_t Facade::LSTKData_GetCount_EMailBody(const Datas* data) {
    return textCount(data, &Datas::emailBody);
}
