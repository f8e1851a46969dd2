// A scratch copy of the five LDAP attribute names, edited by the attribute panel and copied
// back only when the panel is confirmed.
#pragma once

#include <memory>

#include "Contavel/AddBookClass/Import/comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo.h"

class comKorvalenNdLoomfieldScannerMRVAttributeInfo final
    : public comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo {
public:
    // None for no source.
    static std::unique_ptr<comKorvalenNdLoomfieldScannerMRVAttributeInfo> infoWith(
        const comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo* source) {
        if (source == nullptr) return nullptr;
        auto copy = std::make_unique<comKorvalenNdLoomfieldScannerMRVAttributeInfo>();
        copy->copyNames(*source, *copy);
        return copy;
    }
    // Copies the five names into the target; nothing for no target.
    void setTo(comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo* target) const {
        if (target != nullptr) copyNames(*this, *target);
    }

private:
    static void copyNames(const comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo& from,
                          comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo& to) {
        to.setLDAPItemName(from.LDAPItemName());
        to.setLDAPItemPhoneNumber(from.LDAPItemPhoneNumber());
        to.setLDAPItemMail(from.LDAPItemMail());
        to.setLDAPItemCompanyName(from.LDAPItemCompanyName());
        to.setLDAPItemNote(from.LDAPItemNote());
    }
};
