/*
 * Provides the steps that device and file operations share: password conversion, the lock query,
 * alerts, opening checks, file reading and wiping of password texts. For a device run,
 * mrvRequestLock fills the lock entries and mrvSecurityCheckFromLock turns them into the security
 * check to use. For a file run, mrvCheckPathAndData comes before mrvReadFileContent; both log a
 * failure and return its code, with 0 for success.
 */
#include "FWKCTVCommon/Controller/MRVFacadeSupport.h"

#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCTVCommon/Controller/MRVFacadeTexts.h"
#include "Logger/Logger.h"
#include "platform/text/StringFormat.h"
#include "platform/text/Text.h"
#include "platform/ui/window/Alert.h"

// The cast keeps only the low 16 bits, so a text of 70000 becomes 4464. A null text and the text
// "0" give the same value.
std::uint16_t mrvEntryPassword(const std::string* text) {
    if (text == nullptr) return 0;
    return static_cast<std::uint16_t>(platform::text::intValue(*text));
}

// Here an empty text stays distinct from "0": the first gives 0xFFFFFFFF, the second 0.
std::uint32_t mrvBulkPassword(const std::string& text) {
    if (text.empty()) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(platform::text::intValue(text));
}

std::int32_t mrvSecurityCheckOf(std::uint32_t flags) { return (flags & 0x8) != 0 ? 1 : 2; }

// The count in got is dropped; mrvSecurityCheckFromLock judges the answer by the size of the entry
// list instead.
std::uint32_t mrvRequestLock(comKorvalenNdLoomfieldScannerMRVAddressBookPAB& client,
                             std::uint16_t password,
                             comKorvalenNdLoomfieldScannerMRVAddressBookPAB::Entries* lock) {
    std::uint32_t got = 0;
    return client.pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
        0, password, kMRVInfoLock, 1, &got, lock);
}

// On an error return *securityCheck is left untouched, so the caller must look at the result
// before using it.
std::uint32_t mrvSecurityCheckFromLock(
    const comKorvalenNdLoomfieldScannerMRVAddressBookPAB::Entries& lock, std::uint32_t flags,
    const std::string* password, std::int32_t* securityCheck) {
    constexpr std::size_t kLockEntries = 3;
    // All three entries are required although only the first two are read here: entry 0 for flags
    // with bit 0x8, entry 1 otherwise.
    if (lock.size() < kLockEntries) return kMRVPABBadArgument;
    const auto& entry = lock[(flags & 0x8) != 0 ? 0 : 1];
    // A missing number counts as 0, meaning not locked. This test comes before the password test,
    // so an unlocked kind needs no password.
    if (entry.number.value_or(0) == 0) {
        *securityCheck = 0;
        return kMRVPABSuccess;
    }
    if (password == nullptr || password->empty()) {
        MRV_LOG_ERROR("Invalid Password");
        return kMRVPABPasswordError;
    }
    *securityCheck = mrvSecurityCheckOf(flags);
    return kMRVPABSuccess;
}

long mrvRunWarningAlert(std::string_view messageKey, std::string_view informativeKey,
                        std::initializer_list<std::string_view> buttonKeys) {
    platform::ui::Alert alert;
    alert.setMessageText(mrvLibraryString(messageKey));
    // An empty informative key sets an empty text directly, because mrvLibraryString is only meant
    // for real keys.
    alert.setInformativeText(informativeKey.empty() ? std::string()
                                                    : mrvLibraryString(informativeKey));
    // Buttons are added in the order of the list, and mrvConfirmOverwrite depends on that order to
    // recognise its answer.
    for (const auto key : buttonKeys) alert.addButtonWithTitle(mrvMainBundleButtonTitle(key));
    alert.setAlertStyle(platform::ui::AlertStyle::Warning);
    return static_cast<long>(alert.runModal());
}

bool mrvConfirmOverwrite() {
    constexpr long kFirstButton = 1000;
    // IDYES has to stay first in the list: only the first button's code counts as consent, and any
    // other answer means do not write.
    return mrvRunWarningAlert("IDS_DEV_WRN_OVERWRITE", "", {"IDYES", "IDCANCEL"}) == kFirstButton;
}

void mrvRunLimitOverCutAlert(std::uint32_t limit) {
    platform::ui::Alert alert;
    alert.setMessageText(platform::text::formatString(
        mrvLibraryString("IDS_IMPFILE_WRN_LIMITOVERCUT (part 1)"), {static_cast<int>(limit)}));
    alert.setInformativeText(mrvLibraryString("IDS_IMPFILE_WRN_LIMITOVERCUT (part 2)"));
    alert.addButtonWithTitle(mrvMainBundleButtonTitle("IDOK"));
    alert.setAlertStyle(platform::ui::AlertStyle::Warning);
    alert.runModal();
}

std::uint32_t mrvCheckPathAndData(const char* function, int line, const std::string& path,
                                  const void* data, const char* pathLine, const char* dataLine) {
    // The path takes precedence: when both path and data are missing, the path's message and code
    // are used.
    const bool noPath = path.empty();
    if (!noPath && data != nullptr) return 0;
    ::writeLogBody(kLogCategoryDevice, kLogLevelError, LogBodyTag::Error, function, line,
                   noPath ? pathLine : dataLine);
    return noPath ? 0x20000006 : 0x2000000a;
}

std::uint32_t mrvReadFileContent(const char* function, int line, const std::string& path,
                                 std::vector<std::uint8_t>& bytes) {
    auto content =
        comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine().dataWithContentsOfFile(path);
    // No value means the read failed, while an empty value means the file was read but holds
    // nothing; the two get different codes. bytes is assigned only on success.
    if (!content) {
        ::writeLogBody(kLogCategoryDevice, kLogLevelError, LogBodyTag::Error, function, line,
                       "file \"" + path + "\" open or read failed.");
        return 0x20000102;
    }
    if (content->empty()) {
        ::writeLogBody(kLogCategoryDevice, kLogLevelError, LogBodyTag::Error, function, line,
                       "the format is not valid");
        return 0x20000008;
    }
    bytes = std::move(*content);
    return 0;
}

// The function name is the caller's, but the logged line number is the one inside this helper.
void mrvLogException(const char* function) {
    ::writeLogBody(kLogCategoryDevice, kLogLevelError, LogBodyTag::Fatal, function, __LINE__,
                   "appear exception in block processing.");
}

void mrvWipeText(std::string& text) {
    // The overwrite must come before clear, which sets the size to 0 and would leave nothing to
    // wipe.
    mfp::secureWipe(text.data(), text.size());
    text.clear();
}
