// Notification names the communication library's network connections observe.
#pragma once

#include <string_view>

// Posted (no object) when the user cancels the operation in progress; the network connections
// mark their request as cancelled.
inline constexpr std::string_view kConnectDialogRequestCancel = "ConnectDialogRequestCancel";
