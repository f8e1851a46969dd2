// The five LDAP attribute names an import reads for the record fields. Setters ignore an
// absent name and keep the old one.
#pragma once

#include <optional>
#include <string>

// Holds the attribute names as one set, read through the getters when search filters are built and
// when the values of an entry are sorted into fields. Every setter goes through keep, so a field
// holds the default from its declaration until a present value replaces it.
class comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo {
public:
    using Text = std::optional<std::string>;
    virtual ~comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo() = default;

    const std::string& LDAPItemName() const { return name_; }
    void setLDAPItemName(const Text& name) { keep(name_, name); }
    const std::string& LDAPItemPhoneNumber() const { return phoneNumber_; }
    void setLDAPItemPhoneNumber(const Text& name) { keep(phoneNumber_, name); }
    const std::string& LDAPItemCompanyName() const { return companyName_; }
    void setLDAPItemCompanyName(const Text& name) { keep(companyName_, name); }
    const std::string& LDAPItemNote() const { return note_; }
    void setLDAPItemNote(const Text& name) { keep(note_, name); }
    const std::string& LDAPItemMail() const { return mail_; }
    void setLDAPItemMail(const Text& name) { keep(mail_, name); }

protected:
    // An empty string counts as present and replaces the old name. Only an absent value leaves the
    // field alone, so name_ stays "cn" after a call with none.
    static void keep(std::string& field, const Text& value) {
        if (value) field = *value;
    }

private:
    std::string name_ = "cn";
    std::string phoneNumber_ = "facsimileTelephoneNumber";
    std::string companyName_ = "o";
    std::string note_ = "description";
    std::string mail_ = "mail";
};
