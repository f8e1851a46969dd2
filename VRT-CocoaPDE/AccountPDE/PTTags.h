// The tags of the print-type panel's layouts: the panel, the four set-up windows, the passcode
// note window and the message window.
#pragma once

#include <cstdint>

namespace account::print_type_tags {

// The panel.
inline constexpr std::int32_t kList = 101, kListTitle = 102, kSetup = 103, kDefault = 104,
                              kHelp = 109, kVersion = 110;

// One set-up window: its fields' tags and its four buttons.
struct SetupWindowTags {
    std::int32_t userTitle, user, passcode, passcodeTitle, documentListTitle, documentTitle,
        documentList, document, clock, clockTitle, mailBox, mailBoxTitle, mailBoxPasscode,
        mailBoxPasscodeTitle, help, restore, ok, cancel;
};
inline constexpr SetupWindowTags kSample = {2012, 1012, 0, 0, 2014, 2015, 1014, 1015, 0,
                                            0,    0,    0, 0, 0,    3011, 3012, 3013, 3014};
inline constexpr SetupWindowTags kSecure = {2022, 1022, 1026, 2026, 2024, 2025, 1024, 1025, 0,
                                            0,    0,    0,    0,    0,    3021, 3022, 3023, 3024};
inline constexpr SetupWindowTags kDelayed = {0,    0, 0, 0, 2034, 2035, 1034, 1035, 1031,
                                             2031, 0, 0, 0, 0,    3031, 3032, 3033, 3034};
inline constexpr SetupWindowTags kMailBox = {0, 0,    0,    0,    2044, 2045, 1044, 1045, 0,
                                             0, 1041, 2041, 1042, 2042, 3041, 3042, 3043, 3044};

// The passcode note window and the message window.
inline constexpr std::int32_t kAboutOK = 201, kAboutCancel = 202, kAboutIcon = 203,
                              kAboutMessage = 204, kErrMessage = 205, kErrOK = 206;

}  // namespace account::print_type_tags
