// The accessor through which the device operations reach the command set: each operation first
// installs the caller's idle procedure (progress and cancel polling) and then forwards.
#pragma once

#include <cstdint>
#include <memory>

#include "Listernak/DeviceAccess/PABInfo.h"
#include "Listernak/DeviceAccess/PlovAccess/ScannerAccessor.h"

namespace PAB {

using IdleProc = Scanner::Transport::IdleProc;

// Sole owner of one scanner accessor, hence not copyable. The idle procedure is set on that
// scanner, so overlapping operations on one object would replace each other's.
class Accessor {
public:
    explicit Accessor(const Scanner::TransportParameter& parameter);
    // Takes over a scanner made elsewhere; it must not be null, since the operations use it
    // untested.
    explicit Accessor(std::unique_ptr<Scanner::Accessor> scanner);
    ~Accessor();
    Accessor(const Accessor&) = delete;
    Accessor& operator=(const Accessor&) = delete;

    void GetPABSpecInfo(IdleProc idleProc, void* context, SecurityCheck securityCheck,
                        std::uint16_t password, std::uint8_t infoID, int& maxEntry,
                        int& currentEntry);
    // infoID, startNo and number go to the scanner without a range check.
    void GetPABDataEntry(IdleProc idleProc, void* context, SecurityCheck securityCheck,
                         std::uint16_t password, std::uint8_t infoID, std::uint16_t startNo,
                         std::uint16_t number, Info::list& list);
    void SetPABDataEntry(IdleProc idleProc, void* context, SecurityCheck securityCheck,
                         std::uint16_t password, const Info::list& list);
    void DeletePABDataEntry(IdleProc idleProc, void* context, SecurityCheck securityCheck,
                            std::uint16_t password, std::uint8_t infoID, const IDList& idList);
    void DeleteAndSetPABDataEntry(IdleProc idleProc, void* context, SecurityCheck securityCheck,
                                  std::uint16_t password, std::uint8_t infoID, const IDList& idList,
                                  const Info::list& list);
    bool IsDeviceGrabbedByOthers();
    bool IsDeviceOnLine();

    // Calls made through this reference skip the installing step, so a caller that wants its own
    // idle procedure has to set it first. The reference is good only as long as this object lives.
    Scanner::Accessor& GetScannerAccessor() { return *scanner_; }

private:
    std::unique_ptr<Scanner::Accessor> scanner_;
};

}  // namespace PAB
