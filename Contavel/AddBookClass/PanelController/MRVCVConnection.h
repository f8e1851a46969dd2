// The window in which the user names the network device: it lists the supported devices that
// announce themselves by Bonjour (one row per address) and takes a typed IPv4 or IPv6 address
// or host name. OK stores the address and the listed device's Bonjour product name in the user
// defaults ("Address", "BonjourProductName") and stops the modal run with the stop response;
// Cancel stores nothing and stops it with 0.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Common/SearchDevices/comKorvalenNdLoomfieldScannerMRVNetService.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/window/ModalResponse.h"
#include "platform/ui/window/WindowController.h"

class MRVCVConnection final : public platform::ui::WindowController,
                              public platform::ui::TableViewDataSource,
                              public platform::ui::TableViewDelegate,
                              public platform::ui::TextFieldDelegate,
                              public MRVNetServiceDelegate {
public:
    using Row = comKorvalenNdLoomfieldScannerMRVDeviceInfo;

    explicit MRVCVConnection(std::string windowNibName = "ConnectScanner");
    ~MRVCVConnection() override;

    // An IPv6 address (zone included) or a four-part dotted IPv4 address, or a host name of 1
    // to 255 characters whose labels have at most 63 and whose first label is non-empty and
    // has no hyphen at either end; spaces and tabs around it are ignored. Anything holding a
    // URL delimiter, a space or a control character is refused; a port suffix is accepted.
    static bool IsAcceptableAsAddress(std::optional<std::string_view> address);

    void setupControlTitles();
    void startSearchingAllSupportDevices();
    // -1 when no row has the field's text as its address.
    int getSelectRowDeviceListBaseOnIpAddressTextBox() const;
    void autoSelectDeviceListBaseOnIpAddressTextBox();
    void updateTableAllowEmptySelectionSetting();
    bool allowsEmptySelection() const { return allowsEmptySelection_; }

    void btnSearchAgain();
    void btnOKClick();
    void btnCancelClick();

    void findNetDevice(const Row& device) override;
    void removedNetDevice(const Row& device) override;

    int numberOfRowsInTableView(platform::ui::TableView& table) override;
    std::string tableView_objectValueForTableColumn_row(platform::ui::TableView& table,
                                                        const platform::ui::TableColumn& column,
                                                        int row) override;
    void tableView_sortDescriptorsDidChange(
        platform::ui::TableView& table, const std::vector<platform::ui::SortDescriptor>&) override;
    void tableViewSelectionDidChange(platform::ui::TableView& table) override;
    void controlTextDidChange(platform::ui::TextField& field) override;

    platform::ui::TableView* tableView() const { return tableView_; }
    void setTableView(platform::ui::TableView* table) { tableView_ = table; }
    const std::vector<Row>& devicesList() const { return devicesList_; }
    void setDevicesList(std::vector<Row> rows) { devicesList_ = std::move(rows); }
    platform::ui::TextField* txtIPAddress() const { return txtIPAddress_; }
    comKorvalenNdLoomfieldScannerMRVNetService* mrvNetService() const {
        return mrvNetService_.get();
    }

protected:
    void windowDidLoad() override;
    void windowWillClose() override;

private:
    void appendRowsOf(const Row& device);
    void reloadAndSelect();
    void stopAndClose(platform::ui::ModalResponse code);

    QLabel* msgContent_ = nullptr;
    QLabel* ipAddressLbl_ = nullptr;
    QLabel* printerListLbl_ = nullptr;
    QPushButton* searchAgainButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    platform::ui::TextField* txtIPAddress_ = nullptr;
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVNetService> mrvNetService_;
    platform::ui::TableView* tableView_ = nullptr;
    std::vector<Row> devicesList_;
    bool allowsEmptySelection_ = true;
};
