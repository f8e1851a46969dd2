// Small pieces shared by the facade's device operations: the target device's client, the
// password values and the alerts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"

class comKorvalenNdLoomfieldScannerMRVAddressBookCommon;

// Device address-book info ids of the entry commands.
inline constexpr std::int32_t kMRVInfoEmail = 0, kMRVInfoEmailGroup = 1, kMRVInfoServer = 2,
                              kMRVInfoFax = 3, kMRVInfoFaxGroup = 4, kMRVInfoSubject = 5,
                              kMRVInfoBody = 6, kMRVInfoLock = 7;

// The entry commands' password: the text's number as 16 bits (0 without a text).
std::uint16_t mrvEntryPassword(const std::string* text);
// The bulk password: 0xFFFFFFFF for an empty text, else the text's number.
std::uint32_t mrvBulkPassword(const std::string& text);
// Security check of a password kind: 1 administrator (bit 0x8), 2 fax lock.
std::int32_t mrvSecurityCheckOf(std::uint32_t flags);

// Asks the device's lock information (info id 7, no password check).
std::uint32_t mrvRequestLock(comKorvalenNdLoomfieldScannerMRVAddressBookPAB& client,
                             std::uint16_t password,
                             comKorvalenNdLoomfieldScannerMRVAddressBookPAB::Entries* lock);
// The security check a run uses after the lock information: 0 when the chosen kind is not
// locked, else that of the flags. 0x20000006 without the three lock entries, 0x20000003 when
// locked and no password was given.
std::uint32_t mrvSecurityCheckFromLock(
    const comKorvalenNdLoomfieldScannerMRVAddressBookPAB::Entries& lock, std::uint32_t flags,
    const std::string* password, std::int32_t* securityCheck);

// A warning alert run application-modally; answers the button code.
long mrvRunWarningAlert(std::string_view messageKey, std::string_view informativeKey,
                        std::initializer_list<std::string_view> buttonKeys);

// The overwrite question of a conflict with another writer ("IDS_DEV_WRN_OVERWRITE", "IDYES"
// and "IDCANCEL"); true when the user chose to write.
bool mrvConfirmOverwrite();

// The warning that an import stopped at the kind's limit: the library's
// "IDS_IMPFILE_WRN_LIMITOVERCUT (part 1)" filled with the limit, its part 2, and an "IDOK" button.
void mrvRunLimitOverCutAlert(std::uint32_t limit);

// The opening checks of the file operations, logged under the caller's name: 0x20000006 and
// `pathLine` for an empty path, 0x2000000a and `dataLine` without the data set, else 0.
std::uint32_t mrvCheckPathAndData(const char* function, int line, const std::string& path,
                                  const void* data, const char* pathLine, const char* dataLine);
#define MRV_CHECK_PATH_AND_DATA(path, data, pathLine, dataLine) \
    mrvCheckPathAndData(__PRETTY_FUNCTION__, __LINE__, path, data, pathLine, dataLine)

// The whole content of a PC-fax or backup file into `bytes`: 0x20000102 ("file "%s" open or
// read failed.") when it cannot be read, 0x20000008 ("the format is not valid") when it is
// empty, else 0; logged under the caller's name.
std::uint32_t mrvReadFileContent(const char* function, int line, const std::string& path,
                                 std::vector<std::uint8_t>& bytes);
#define MRV_READ_FILE_CONTENT(path, bytes) \
    mrvReadFileContent(__PRETTY_FUNCTION__, __LINE__, path, bytes)

void mrvLogException(const char* function);
// Runs a file operation; an exception inside it logs "appear exception in block processing."
// as a fatal line under the caller's name and answers 0x20000001.
template <class Body>
std::uint32_t mrvCatchingExceptions(const char* function, Body body) {
    try {
        return body();
    } catch (...) {
        mrvLogException(function);
        return 0x20000001;
    }
}

// Overwrites and empties a text holding a password.
void mrvWipeText(std::string& text);
