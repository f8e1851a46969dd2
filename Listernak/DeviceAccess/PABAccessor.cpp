/*
 * Hands each address-book operation to the scanner accessor it owns, in two steps: the idle
 * procedure and its context are installed, then the call is forwarded with the remaining arguments
 * unchanged. The order matters, since the scanner has no other way here to learn the caller's
 * procedure. Nothing takes the procedure out afterwards, which is why the two state queries,
 * having none, install null first. Exceptions are neither caught nor translated.
 */
#include "Listernak/DeviceAccess/PABAccessor.h"

namespace PAB {

Accessor::Accessor(const Scanner::TransportParameter& parameter)
    : scanner_(std::make_unique<Scanner::Accessor>(parameter)) {}

Accessor::Accessor(std::unique_ptr<Scanner::Accessor> scanner) : scanner_(std::move(scanner)) {}

Accessor::~Accessor() = default;

void Accessor::GetPABSpecInfo(IdleProc idleProc, void* context, SecurityCheck securityCheck,
                              std::uint16_t password, std::uint8_t infoID, int& maxEntry,
                              int& currentEntry) {
    scanner_->SetIdleProc(idleProc, context);
    scanner_->GetPABSpecInfo(securityCheck, password, infoID, maxEntry, currentEntry);
}

void Accessor::GetPABDataEntry(IdleProc idleProc, void* context, SecurityCheck securityCheck,
                               std::uint16_t password, std::uint8_t infoID, std::uint16_t startNo,
                               std::uint16_t number, Info::list& list) {
    scanner_->SetIdleProc(idleProc, context);
    scanner_->GetPABDataEntry(securityCheck, password, infoID, startNo, number, list);
}

void Accessor::SetPABDataEntry(IdleProc idleProc, void* context, SecurityCheck securityCheck,
                               std::uint16_t password, const Info::list& list) {
    scanner_->SetIdleProc(idleProc, context);
    scanner_->SetPABDataEntry(securityCheck, password, list);
}

void Accessor::DeletePABDataEntry(IdleProc idleProc, void* context, SecurityCheck securityCheck,
                                  std::uint16_t password, std::uint8_t infoID,
                                  const IDList& idList) {
    scanner_->SetIdleProc(idleProc, context);
    scanner_->DeletePABDataEntry(securityCheck, password, infoID, idList);
}

// One call to the scanner, not DeletePABDataEntry followed by SetPABDataEntry.
void Accessor::DeleteAndSetPABDataEntry(IdleProc idleProc, void* context,
                                        SecurityCheck securityCheck, std::uint16_t password,
                                        std::uint8_t infoID, const IDList& idList,
                                        const Info::list& list) {
    scanner_->SetIdleProc(idleProc, context);
    scanner_->DeleteAndSetPABDataEntry(securityCheck, password, infoID, idList, list);
}

// Null replaces the procedure of an earlier operation, whose context may be gone by now.
bool Accessor::IsDeviceGrabbedByOthers() {
    scanner_->SetIdleProc(nullptr, nullptr);
    return scanner_->IsDeviceGrabbedByOthers();
}

// On line means what the scanner's IsDeviceConfigured reports; no test is added to it.
bool Accessor::IsDeviceOnLine() {
    scanner_->SetIdleProc(nullptr, nullptr);
    return scanner_->IsDeviceConfigured();
}

}  // namespace PAB
