// The pane's model: the password typed for a device and the device's unique name. The password
// field is bound to `password`: the field sets it as the user types, and a change made here is
// shown in the field.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class MRVPasswordData : public QObject {
public:
    MRVPasswordData() = default;
    ~MRVPasswordData() override;

    const std::string& password() const { return password_; }
    // None stores the empty text.
    void setPassword(const char* password);
    void setPassword(const std::string& password) { setPassword(password.c_str()); }
    std::string deviceName() const;
    void setDeviceName(std::string name);

    // Empties the password, and so the bound field.
    void reset();
    // With a device name: stores the password in the keychain item of the device (an empty one
    // deletes the item); answers the keychain status, 0 when there was nothing to do.
    std::int32_t savePassword();

    // The bound field: told of every change of `password` made here.
    void setPasswordObserver(std::function<void(const std::string&)> observer) {
        observer_ = std::move(observer);
    }

private:
    std::string password_;
    mutable std::mutex nameMutex_;
    std::string deviceName_;
    std::function<void(const std::string&)> observer_;
};
