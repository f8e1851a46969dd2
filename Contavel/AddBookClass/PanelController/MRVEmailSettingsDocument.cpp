/*
 * Checks the two e-mail texts through one helper, which passes each to the address record's ASCII
 * validator with the localized column name as its label and allows line breaks in the body alone.
 */
#include "Contavel/AddBookClass/PanelController/MRVEmailSettingsDocument.h"

#include "FWKCTVCommon/Model/MRVLocalized.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

namespace {

bool validateText(const std::optional<std::string>& text, bool allowNewLine, const char* labelKey,
                  MRVRecordError* error) {
    // A missing text fails before the validator is reached, so the error keeps what the caller put
    // there.
    if (!text) return false;
    return comKorvalenNdLoomfieldScannerMRVAddressRecord::
        validateAsAsciiString_andAllowNewLine_andLabel_andError(
            text, allowNewLine, mrvLocalizedString(labelKey), error);
}

}  // namespace

bool MRVEmailSettingsDocument::validateEmailSubject_error(const std::optional<std::string>& subject,
                                                          MRVRecordError* error) {
    return validateText(subject, false, "IDS_COLUMN_MAIL_SUBJECT", error);
}

bool MRVEmailSettingsDocument::validateEmailBody_error(const std::optional<std::string>& body,
                                                       MRVRecordError* error) {
    return validateText(body, true, "IDS_COLUMN_MAIL_COMMENT", error);
}
