// The fax settings sheet: the job's recipients (typed, edited, deleted or picked), the device
// passcode and delayed send; "Add to file" stores recipients in the selected PC-fax address
// file; Send writes the fax job into the print settings.
#pragma once

#include <QObject>
#include <QPointer>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/DirectFaxPDE/AddressBookController.h"
#include "VRT-CocoaPDE/common/BasicPdeView.h"
#include "VRT-CocoaPDE/common/InputStringChecker.h"
#include "platform/print/PrintCore.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TimePicker.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

class FaxSettingView : public BasicPdeView {
public:
    using BasicPdeView::BasicPdeView;
    void initializeControls() { localizeAllControls(); }
};

class FaxSettingController : public QObject {
public:
    FaxSettingController();
    ~FaxSettingController() override;

    struct Outlets {
        QWidget* faxSettingPanel = nullptr;
        FaxSettingView* view = nullptr;
        platform::ui::TextField* addressNameTextField = nullptr;
        platform::ui::TextField* addressPhoneNumberTextField = nullptr;
        platform::ui::TextField* passwordTextField = nullptr;
        platform::ui::TimePicker* delayedTimePicker = nullptr;
    };
    void awakeFromNib(const Outlets& outlets, std::shared_ptr<AddressBookController> picker);

    void setBundle(const platform::BundleInfo& bundle) { bundle_ = bundle; }
    void setPPD(ppd_file_s* ppd) { ppd_ = ppd; }
    void setIPAddress(std::optional<std::string> address) { printerAddress = std::move(address); }
    void createDialog();
    bool isSending() const { return sendingStatus; }
    // True only when every write of the job succeeded.
    bool setPrintSettings(platform::print::PMPrintSettings settings);

    // The window's actions.
    void addAddressInfo();
    void editAddressInfo();
    void deleteAddressInfo();
    void selectAddressBook(int index);
    void addToAddressBook();
    void lookupAddressBook();
    void lookupDeviceData();
    void startSending();
    void stopSending();
    void showHelpBook();

    // Bound values: the entry fields show them and write them back as they are typed.
    void setAddressName(std::string name);
    void setAddressPhoneNumber(std::string number);
    void setPassword(std::string passcode);
    const std::string& addressName() const { return addressName_; }
    const std::string& addressPhoneNumber() const { return addressPhoneNumber_; }
    void setDelayedPrint(int on);
    int delayedPrint() const { return delayedPrint_; }
    std::time_t delayedTime() const { return delayedTime_; }
    void setDelayedTime(std::time_t time);

    bool canAddAddress() const { return !addressPhoneNumber_.empty(); }
    bool canEditAddress() const { return addressArrayController->selectedObjects().size() == 1; }
    bool canDeleteAddress() const { return !addressArrayController->selectedObjects().empty(); }
    bool isDelayedTime() const { return delayedPrint_ != 0; }
    bool isAddressFileAvailable() const { return isAddressFileAvailable_; }
    bool canAddToAddressFile() const { return isAddressFileAvailable_ && canDeleteAddress(); }

    std::shared_ptr<RecipientList> addressArrayController = std::make_shared<RecipientList>();
    std::shared_ptr<PCFaxFileList> addressFileList = std::make_shared<PCFaxFileList>();
    std::shared_ptr<AddressBookController> addressBookController;
    std::function<void()> refreshControls;

private:
    void fillAddressFileList();
    bool chooseSandboxedFiles();
    struct StoredRecipients {
        std::uint32_t status = 0;
        std::size_t selected = 0;
        std::size_t added = 0;  // counted only when the limit stopped the rest
    };
    StoredRecipients storeSelectedRecipients();
    void openPicker(int tab);
    bool ask(const std::string& message, const std::string& informative, bool withCancel);
    void refresh();
    void wipePassword();

    Outlets outlets_;
    std::optional<platform::BundleInfo> bundle_;
    ppd_file_s* ppd_ = nullptr;
    std::optional<std::string> printerAddress;
    bool sendingStatus = false;
    std::string addressName_;
    std::string addressPhoneNumber_;
    std::optional<std::string> password;
    int delayedPrint_ = 0;
    std::time_t delayedTime_ = 0;
    bool isAddressFileAvailable_ = false;
    InputStringChecker addressNameFieldFormatter;
    InputStringChecker addressPhoneNumberFieldFormatter;
    InputStringChecker passwordFieldFormatter;
    int selectionToken_ = 0;
};

// "HH:mm" of the time in the local time zone.
std::string faxTimeOfDay(std::time_t time);

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
