// The e-mail message settings panel: the device's default subject line (50 bytes, one line) and
// message body (200 bytes, Return inserts a line break). OK checks both with the document's
// validators (a failure is shown as a sheet and focuses the field); the document's undoable
// setters take the texts only after OK.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <memory>

#include "Contavel/AddBookClass/PanelController/MRVEmailSettingsDocument.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/ModalResponse.h"
#include "platform/ui/window/WindowController.h"

class MRVEmailSubjectSetting final : public platform::ui::WindowController,
                                     public platform::ui::TextFieldDelegate,
                                     public platform::ui::TextAreaDelegate {
public:
    // The shared panel of the process.
    static MRVEmailSubjectSetting& emailPanel();
    MRVEmailSubjectSetting();
    ~MRVEmailSubjectSetting() override;

    // 1 (OK) after the document took the texts, 0 for Cancel.
    platform::ui::ModalResponse runModalWithDocument(MRVEmailSettingsDocument& document);

    void btnOK();
    void btnCancel();
    void btnHelp();

    // Return in the body inserts a line break; anywhere else it ends editing.
    bool textArea_doCommandBySelector(platform::ui::TextArea& area,
                                      std::string_view selector) override;
    void control_didFailToValidatePartialString_errorDescription(platform::ui::TextField&,
                                                                 const std::string&,
                                                                 const std::string&) override;
    void textArea_didFailToValidatePartialString_errorDescription(platform::ui::TextArea&,
                                                                  const std::string&,
                                                                  const std::string&) override;
    // Orders the error sheet out and focuses the field that failed.
    void alertDidEnd_returnCode_contextInfo(QWidget* failedField);

    platform::ui::TextField* subjectField() const { return subjectField_; }
    platform::ui::TextArea* bodyField() const { return bodyField_; }

protected:
    void windowDidLoad() override;

private:
    void showValidationError(const MRVRecordError& error, QWidget& failedField);

    comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter subjectFormatter_{50, false};
    comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter bodyFormatter_{200, false};
    platform::ui::TextField* subjectField_ = nullptr;
    platform::ui::TextArea* bodyField_ = nullptr;
};
