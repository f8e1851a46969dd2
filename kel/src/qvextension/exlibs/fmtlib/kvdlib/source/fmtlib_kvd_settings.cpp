// Document attributes, security and signature settings of the writer.
#include <iterator>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/fmtlib_kvd.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_doc.h"

namespace kvdlib {

namespace {

// Upper bound, itself allowed, on the entries of a certificate list as certificateListOk() checks
// it.
constexpr int kMaxCertificates = 100;
// Indexed by entry.kind - 1, so the order is part of the interface: kind 1 gives 2, kind 2 gives 4
// and kind 5 gives 3000000.
constexpr int kAttributeTypes[] = {2, 4, 1000000, 2000000, 3000000};

bool terminatedWithin(const std::uint16_t* text, int units) {
    for (int i = 0; i < units; ++i) {
        if (text[i] == 0) return true;
    }
    return false;
}

bool empty(const char* text) { return text == nullptr || text[0] == '\0'; }

// A null list passes only when least is 0. That is how setSecurity() makes the full-access users
// optional but the open users mandatory.
bool certificateListOk(const FMTLIBCertificate* list, int least) {
    if (list == nullptr) return least == 0;
    return list->certNum >= least && list->certNum <= kMaxCertificates &&
           (list->type == 1 || list->type == 2);
}

}  // namespace

// The old attributes are dropped before the entries are checked one by one. A refusal part-way
// therefore leaves the entries before it in the document.
int FmtLibKvd::setDocAttributes(FMTLIBAttributeParam* list, void* /*ignored*/) {
    if (list == nullptr || (list->list == nullptr && list->count > 0)) return kBadParameter;
    if (doc_ == nullptr) return kWrongState;
    doc_->clearDocAttributes();
    for (std::uint32_t i = 0; i < list->count; ++i) {
        FMTLIBAttributeEntry& entry = list->list[i];
        if (entry.kind < 1 || entry.kind > 5) return kBadParameter;
        // The text goes on as a bare pointer without a length, so its terminator has to lie inside
        // the fixed array.
        if (entry.kind == 2 &&
            !terminatedWithin(entry.value.text, static_cast<int>(std::size(entry.value.text)))) {
            return kBadParameter;
        }
        const char* value = entry.kind == 2 ? reinterpret_cast<const char*>(entry.value.text)
                                            : reinterpret_cast<const char*>(&entry.value.number);
        if (doc_->addDocAttribute(kAttributeTypes[entry.kind - 1],
                                  reinterpret_cast<const char*>(entry.name), value) < 0) {
            return kInternal;
        }
    }
    return kDone;
}

// Security is switched off before the type is looked at, so a refused call leaves none set rather
// than the previous setting.
int FmtLibKvd::setSecurity(FMTLIBKVDSecurityParam* p, void* context) {
    if (p == nullptr) return kBadParameter;
    secuInfo_.setTypeOfSecurity(0);
    const int type = p->type;
    if (type < 0 || type > 5) return kBadParameter;
    if (type == 0) return kDone;
    const int* r = p->restriction;
    const bool password = type == 1 || type == 2 || type == 4;
    // Types 1, 2 and 4 work with passwords and need at least one non-empty password or one
    // non-zero restriction.
    if (password && empty(p->openPassword) && empty(p->fullAccessPassword) && r[0] == 0 &&
        r[1] == 0 && r[2] == 0 && r[3] == 0) {
        return kBadParameter;
    }
    // Types 3 and 5 work with certificates.
    if (!password &&
        (!certificateListOk(p->openUsers, 1) || !certificateListOk(p->fullAccessUsers, 0))) {
        return kBadParameter;
    }
    int result = secuInfo_.setTypeOfSecurity(type);
    if (result >= 0) result = secuInfo_.setRestriction(r[0], r[1], r[2], r[3]);
    if (result >= 0) {
        result = password ? secuInfo_.setPasswords(p->openPassword, p->fullAccessPassword)
                          : secuInfo_.setCertificates(p->openUsers, p->fullAccessUsers, context);
    }
    // A failure after the type was set undoes it, so no half-filled security setting stays active.
    if (result < 0) {
        secuInfo_.setTypeOfSecurity(0);
        return mapInternal(result);
    }
    return kDone;
}

int FmtLibKvd::setSignature(FMTLIBKVDSignatureParam* p, void* context) {
    if (p == nullptr) return kBadParameter;
    sigInfo_.setTypeOfSignature(0);
    if (p->type == 0) return kDone;
    if (p->type != 1 && p->type != 2) return kBadParameter;
    const FMTLIBCertificate* signer = p->signer;
    // Exactly one signer is accepted, and its type decides which reference must be present: index
    // for type 1, issuerAndSerial for type 2.
    if (signer == nullptr || signer->certNum != 1 ||
        (signer->type == 1 && signer->index == nullptr) ||
        (signer->type == 2 && signer->issuerAndSerial == nullptr) ||
        (signer->type != 1 && signer->type != 2)) {
        return kBadParameter;
    }
    if (sigInfo_.setTypeOfSignature(p->type) < 0) return kNoMemory;
    const int* at = p->position;
    int result = sigInfo_.setCertificate(signer, context);
    // Each step runs only while the ones before it succeeded, so result keeps the first failure
    // for mapInternal().
    if (result >= 0) result = sigInfo_.setPosition(at[0], at[1], at[2], at[3], at[4]);
    if (result >= 0) result = sigInfo_.setSignedTime(p->time);
    if (result >= 0) result = sigInfo_.setSlotNum(4);
    if (result >= 0) result = sigInfo_.startDoc();
    if (result < 0) {
        sigInfo_.setTypeOfSignature(0);
        return mapInternal(result);
    }
    return kDone;
}

}  // namespace kvdlib
