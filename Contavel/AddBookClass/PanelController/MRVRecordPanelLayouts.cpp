// The eight record panel layouts, one per record class, each named after the class's short
// name: the fields of the kind in a form, with the member list and its button where the kind
// has one, and Help, Cancel and OK below. Titles come from the table "UI".
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "Contavel/AddBookClass/PanelController/MRVPanelLayouts.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceContactAddress.h"
#include "platform/ui/controls/Matrix.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/window/Layout.h"

namespace {

using platform::ui::Layout;

// Keeps one table that describes the panels and turns an entry into a window of Qt widgets on
// request. Registration walks the table for the names alone; when a window is wanted, the table is
// made afresh, the entry with the registered name is looked up and buildPanel fills the window
// from top to bottom. Widgets are handed to the Layout under the outlet names given in the table
// or fixed in the helpers. A text with a null key is used as it stands, with no lookup.
struct Text {
    const char* key;  // nullptr: the fallback is the title itself
    std::string fallback;
};

// Selects the widget that fieldOf makes. Number and Port put a check box beside the text field,
// ServerType gives a pair of choices, and Secure differs from Field in the flag passed to the text
// field.
enum class Row { Number, Field, Secure, ServerType, Port };

struct FieldRow {
    Row row;
    // Must start with a three-letter prefix such as "txt" or "mtx": buildPanel cuts off three
    // characters to name the label.
    const char* outlet;
    Text label;
};

// An entry whose member title has a key needs at least one member column, since addMemberList
// takes the last one without a check.
struct PanelLayout {
    const char* name;
    std::vector<FieldRow> rows;
    // No member list when the title is empty.
    Text memberTitle;
    std::vector<Text> memberColumns;  // number column (when two), name column
};

std::string title(const Text& text) {
    return text.key != nullptr ? mrvUIString(text.key, text.fallback) : text.fallback;
}

// Index 0 is the number column and index 1 the name column. Kinds without numbers take index 1
// alone, so the order matters.
const Text kGroupColumns[] = {{"Common.Group.ID", "ID"}, {"Common.Group.Name", "Group Name"}};
const Text kMemberColumns[] = {{"Common.Member.ID", "ID"}, {"Common.Member.Name", "Name"}};

// Makes the whole table anew on each call, so the labels of the contact kind are asked for again
// as well.
std::vector<PanelLayout> panelLayouts() {
    // The contact kind has no titles of its own: the record model's labels.
    const comKorvalenNdLoomfieldScannerMRVDeviceContactAddress contact;
    // These three texts are shared by the device kinds: the first by the fax and e-mail addresses,
    // the other two by both groups.
    const Text addressList{"Device.MemberTable.Label", "This Entry is a member of :"};
    const Text groupList{"Device.GroupTable.Label", "Members in Group :"};
    const Text groupName{"Device.GroupName.Label", "Group Name :"};
    // Rows appear in the form in the order given here. The contact labels are held as strings in
    // their Text, so they outlive the local record.
    return {
        {"DeviceContactAddress",
         {{Row::Number, "txtNumber", {nullptr, contact.numberLabel()}},
          {Row::Field, "txtName", {nullptr, contact.nameLabel()}}},
         {nullptr, ""},
         {}},
        {"DeviceFaxAddress",
         {{Row::Number, "txtNumber", {"Device.FaxNumber.Label", "Speed Dial Number :"}},
          {Row::Field, "txtName", {"Device.FaxName.Label", "Name :"}},
          {Row::Field, "txtFaxNumber", {"Device.FaxPhone.Label", "Phone Number :"}}},
         addressList,
         {kGroupColumns[0], kGroupColumns[1]}},
        {"DeviceEmailAddress",
         {{Row::Number, "txtNumber", {"Device.EmailNumber.Label", "Address ID :"}},
          {Row::Field, "txtName", {"Device.EmailName.Label", "Name :"}},
          {Row::Field, "txtMailAddress", {"Device.EmailAddress.Label", "E-Mail Address :"}}},
         addressList,
         {kGroupColumns[0], kGroupColumns[1]}},
        {"DeviceFaxGroup",
         {{Row::Number, "txtNumber", {"Device.GroupNumber.Label", "Group ID :"}},
          {Row::Field, "txtName", groupName}},
         groupList,
         {kMemberColumns[0], kMemberColumns[1]}},
        {"DeviceEmailGroup",
         {{Row::Number, "txtNumber", {"Device.GroupNumber.Label", "ID :"}},
          {Row::Field, "txtName", groupName}},
         groupList,
         {kMemberColumns[0], kMemberColumns[1]}},
        {"DeviceServerAddress",
         {{Row::Number, "txtNumber", {"Device.ServerNumber.Label", "Address ID :"}},
          {Row::Field, "txtName", {"Device.ServerName.Label", "Name :"}},
          {Row::ServerType, "mtxServerType", {"Device.ServerType.Label", "Server Type :"}},
          {Row::Field, "txtServer", {"Device.Server.Label", "Server Name / IP Address :"}},
          {Row::Field, "txtShare", {"Device.Share.Label", "Share Name :"}},
          {Row::Field, "txtPath", {"Device.Path.Label", "Path :"}},
          {Row::Field, "txtUser", {"Device.User.Label", "Login Name :"}},
          {Row::Secure, "txtPassword", {"Device.Password.Label", "Login Password :"}},
          {Row::Secure, "txtPassword2", {"Device.Password2.Label", "Confirm Ligin Password :"}},
          {Row::Port, "txtPort", {"Device.Port.Label", "Port Number :"}}},
         {nullptr, ""},
         {}},
        {"MyFaxAddress",
         {{Row::Field, "txtName", {"MyFax.Name.Label", "Name :"}},
          {Row::Field, "txtFaxNumber", {"MyFax.FaxPhone.Label", "Phone Number :"}},
          {Row::Field, "txtCompany", {"MyFax.Company.Label", "Company :"}},
          {Row::Field, "txtMemo", {"MyFax.Memo.Label", "Note :"}}},
         {"MyFax.MemberTable.Label", "This Entry is a member of :"},
         {{"MyFax.GroupName.Label", "Group Name"}}},
        {"MyFaxGroup",
         {{Row::Field, "txtName", {"MyFax.GroupName.Label", "Group Name :"}}},
         {"MyFax.GroupTable.Label", "Members in Group :"},
         {kMemberColumns[1]}},
    };
}

// The check box has a fixed outlet name, so a panel can hold one Number row at most without using
// that name twice.
QWidget* numberRow(Layout& layout, const char* outlet) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    // Without this the style's own margins would set the field in from the plain fields above and
    // below it.
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(layout.addOutlet(outlet, new platform::ui::TextField));
    row->addWidget(layout.addOutlet(
        "chkSpecifyNumber", new QCheckBox(QString::fromStdString(mrvUIString(
                                "Device.SpecifyNumber.Button", "Specify an Address Number")))));
    return box;
}

QWidget* serverTypeRow(Layout& layout, const char* outlet) {
    auto* matrix = layout.addOutlet(outlet, new platform::ui::Matrix(nullptr, 2));
    // The number passed with a cell is not its position: SMB comes first with 1, FTP second with
    // 0.
    matrix->addCell(mrvUIString("Device.ServerTypeSMB.Radio", "Computer(SMB)"), 1);
    matrix->addCell(mrvUIString("Device.ServerTypeFTP.Radio", "Server(FTP)"), 0);
    return matrix;
}

QWidget* portRow(Layout& layout, const char* outlet) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(layout.addOutlet(outlet, new platform::ui::TextField));
    row->addWidget(layout.addOutlet("chkDefaultPort",
                                    new QCheckBox(QString::fromStdString(mrvUIString(
                                        "Device.DefaultPort.Button", "Use Default Port Number")))));
    return box;
}

// Returns what goes into the right column of the form: the box around field and check box for
// Number and Port, the control itself otherwise.
QWidget* fieldOf(Layout& layout, const FieldRow& field) {
    switch (field.row) {
        case Row::Number:
            return numberRow(layout, field.outlet);
        case Row::ServerType:
            return serverTypeRow(layout, field.outlet);
        case Row::Port:
            return portRow(layout, field.outlet);
        case Row::Secure:
            return layout.addOutlet(field.outlet, new platform::ui::TextField(nullptr, true));
        // Leaves the switch for the plain text field below, so a value outside the enumeration
        // would get one too.
        case Row::Field:
            break;
    }
    return layout.addOutlet(field.outlet, new platform::ui::TextField);
}

// Adds title, table and button to the column in that order. Called for panels whose member title
// has a key.
void addMemberList(Layout& layout, QVBoxLayout& column, const PanelLayout& panel) {
    column.addWidget(layout.addOutlet(
        "lblMemberTable", new QLabel(QString::fromStdString(title(panel.memberTitle)))));
    auto* table = layout.addOutlet("tblMember", new platform::ui::TableView);
    table->setMinimumHeight(140);
    // Two columns mean number and name, one means name alone. For "MyFaxGroup" the single entry is
    // "Name", so the number column is left out and back() still finds the name.
    const bool withNumber = panel.memberColumns.size() == 2;
    if (withNumber) {
        table->addTableColumn({"number", title(panel.memberColumns[0]), 60,
                               platform::ui::SortDescriptor{"number", true}});
    }
    table->addTableColumn({"name", title(panel.memberColumns.back()), 200,
                           platform::ui::SortDescriptor{"name", true}});
    column.addWidget(table);
    auto* edit =
        layout.addOutlet("btnEditMember", new QPushButton(QString::fromStdString(mrvUIString(
                                              "Device.EditMember.Button", "Group Membership..."))));
    auto* row = new QHBoxLayout;
    // The stretch takes the free width and pushes the button to the right edge.
    row->addStretch();
    row->addWidget(edit);
    column.addLayout(row);
}

// Adds the form, the note, the member list if there is one and the buttons in the order they are
// seen, then gives the window away.
void buildPanel(Layout& layout, const PanelLayout& panel) {
    auto window = std::make_unique<QWidget>();
    window->setMinimumWidth(460);
    auto* column = new QVBoxLayout(window.get());
    // Has no parent yet; its widgets become children of the window when the form is added to the
    // column below.
    auto* form = new QFormLayout;
    for (const FieldRow& field : panel.rows) {
        // Gives the label the name of its field: "txtNumber" plus 3 is "Number", which makes
        // "lblNumber"; "mtxServerType" makes "lblServerType".
        const std::string label = std::string("lbl") + (field.outlet + 3);
        form->addRow(
            layout.addOutlet(label, new QLabel(QString::fromStdString(title(field.label)))),
            fieldOf(layout, field));
    }
    column->addLayout(form);
    // Says why a field takes no more input, when one refuses it.
    auto* note = layout.addOutlet("lblLimitNote", new QLabel);
    note->setWordWrap(true);
    // Hidden explicitly, because Qt would otherwise show the empty label together with its window.
    note->hide();
    column->addWidget(note);
    // The key decides, not the text: a member title given as a fallback alone would bring no list.
    if (panel.memberTitle.key != nullptr) addMemberList(layout, *column, panel);
    column->addLayout(mrvPanelButtonRow(layout, {"btnHelp", "btnCancel", "btnOk"},
                                        mrvUIString("Device.Cancel.Button", "Cancel"),
                                        mrvUIString("Device.Ok.Button", "OK")));
    // The Layout takes over the window here; column and form belong to it and go with it.
    layout.setWindow(std::move(window));
}

}  // namespace

void mrvRegisterRecordPanelLayouts() {
    // A static local is initialised once, so later calls register nothing again.
    static const bool registered = [] {
        for (const PanelLayout& panel : panelLayouts()) {
            // Titles are read each time a window is built.
            platform::ui::registerLayout(panel.name,
                                         [name = std::string(panel.name)](Layout& layout) {
                                             // The names in the table differ from each other, so
                                             // one entry matches and one window is built.
                                             for (const PanelLayout& each : panelLayouts()) {
                                                 if (name == each.name) buildPanel(layout, each);
                                             }
                                         });
        }
        return true;
    }();
    (void)registered;
}
