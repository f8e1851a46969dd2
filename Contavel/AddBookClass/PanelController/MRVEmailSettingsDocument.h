// What the e-mail message panel needs of the editor's document: the device's default e-mail
// subject and body, setters that record an undo step (and ignore unchanged texts), and the
// checks of both texts.
#pragma once

#include <optional>
#include <string>

#include "FWKCTVCommon/Model/MRVRecordError.h"

class MRVEmailSettingsDocument {
public:
    virtual ~MRVEmailSettingsDocument() = default;
    virtual std::optional<std::string> emailSubject() = 0;
    virtual std::optional<std::string> emailBody() = 0;
    virtual void setEmailSubject(const std::optional<std::string>& subject) = 0;
    virtual void setEmailBody(const std::optional<std::string>& body) = 0;

    // Printable single-byte characters; line feeds in the body only. False for none.
    static bool validateEmailSubject_error(const std::optional<std::string>& subject,
                                           MRVRecordError* error);
    static bool validateEmailBody_error(const std::optional<std::string>& body,
                                        MRVRecordError* error);
};
