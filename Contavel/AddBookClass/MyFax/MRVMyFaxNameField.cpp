/*
 * Holds the name field to its length limit by going back to the last text that fitted, and opens
 * the help book without naming a page.
 */
#include "Contavel/AddBookClass/MyFax/MRVMyFaxNameField.h"

#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "platform/text/Text.h"
#include "platform/ui/controls/TextField.h"

void mrvKeepMyFaxNameUnderLimit(platform::ui::TextField& field, std::string& lastAccepted) {
    const std::string text = field.stringValue();
    // A refused edit is undone whole, not cut: 240 units plus a paste of 10 falls back to the 240.
    if (platform::text::utf16Length(text) < kMRVMyFaxNameLimit) {
        lastAccepted = text;
        return;
    }
    field.setStringValue(lastAccepted);
    field.end(false);
}

void mrvOpenMyFaxHelp() {
    comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(std::nullopt,
                                                                             std::nullopt);
}
