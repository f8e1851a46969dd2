// The dialog that asks for the device's passcode: 4 digits, or up to 16 characters of any kind.
#pragma once

#include <string>

namespace Lstk {

class PasswordDialog {
public:
    virtual ~PasswordDialog() = default;
    // True when confirmed with OK; the text entered is then in the buffer, which keeps its
    // content otherwise.
    virtual bool RunModal(std::string& buffer) = 0;

    // The caller deletes it.
    static PasswordDialog* Create(const std::string& prompt, bool digitsMode);
};

}  // namespace Lstk
