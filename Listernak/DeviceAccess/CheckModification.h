// Which parts of an address book the caller changed, and whether the destination changed the
// same parts meanwhile; a conflict asks before it is overwritten.
#pragma once

#include <cstdint>

#include "Listernak/DeviceAccess/LSTKDataSet.h"

namespace Lstk {

inline constexpr std::uint32_t kFlagAskBeforeOverwrite = 0x20;
inline constexpr int kLogDeviceDebug = 0x10064;  // DEVICE, DEBUG

// The parts that need writing: fax, e-mail and servers in device mode, the PC-fax part alone
// (in `fax`) in PC-fax mode.
struct ModifiedParts {
    bool fax = false;
    bool email = false;
    bool server = false;
};

// The overwrite question ("IDS_DEV_WRN_OVERWRITE", OK and Cancel); true for OK.
bool ConfirmOverwrite();

// 0, or LSTKERR_CANCEL when the user declined to overwrite a conflict.
std::uint32_t CheckModification(const LSTKDATA& oldData, const LSTKDATA& newData,
                                const LSTKDATA& current, std::uint32_t flags, bool pcFaxMode,
                                ModifiedParts& parts);

}  // namespace Lstk
