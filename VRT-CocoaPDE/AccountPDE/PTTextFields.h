// The text fields of the print-type set-up windows: user ID or login name, document name,
// mailbox number and mailbox passcode, with the formatters that limit typing. The user ID and
// document name are the panel's shared values; passcodes are remembered in the keychain only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/AccountPDE/PTState.h"

namespace trav::TRAV_BUILD {

// The framework's width rule (1 for ASCII, 2 for any other character).
using PrintTypeFormatterTRAV = TextEditFormatterTRAVWatermark;

// The same refusals by the ISO Latin-1 width (1 for a character below U+0100, 2 for another).
class PTTextEditFormatterTRAVAccount final : public platform::ui::Formatter {
public:
    PTTextEditFormatterTRAVAccount(const TextEditFilterData* filter, std::uint32_t maxlength)
        : FilterDataPtr(filter), maxlength(maxlength) {}
    std::optional<std::string> stringForObjectValue(const std::string& value) const override {
        return value;
    }
    bool isPartialStringValid_newEditingString_errorDescription(
        const std::string& partial, std::optional<std::string>* replacement,
        std::string* error) const override;

private:
    const TextEditFilterData* FilterDataPtr;
    std::uint32_t maxlength;
};

class PTTextEditCtrlTRAV : public TextEditCtrlTRAVWatermark {
public:
    void CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        const char* summaryKey);
    bool ToValidate() const { return constrainCount() <= 0 && hideCount() <= 0; }
    bool PreInvalidateData() override;
    bool InvalidateData() override;
    // The framework's check alone.
    bool SuperInvalidateData() { return TextEditCtrlTRAVWatermark::InvalidateData(); }
    // An alert of the text; the field then becomes first responder.
    void ShowErrMsg(const std::string& text);
    using TextEditCtrlTRAVWatermark::ShowErrMsg;
    virtual bool ToGetSummaryText() { return true; }
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;
    // Passcodes: the keychain, never the clear stores.
    bool SetValueToPreference() override;
    bool SetValueToPreferenceWithPrinterSettings() override;
    bool GetValueFromPreference() override;
    bool GetValueFromPreferenceWithPrinterSettings() override;

protected:
    // Ends editing in the field's window and reads the field; its text.
    std::string ReadField();
    // The width by the ISO Latin-1 rule within the limits and every character in the filter.
    bool LatinWidthAccepted(std::string_view text) const;
    std::string LocalizedKey(const char* key) const;

    const char* summarytextRef = nullptr;
    bool IsVRTPDFDriver = false;
};

// A field whose value is one of the panel's shared text blocks.
class PTSharedTextEditCtrlTRAV : public PTTextEditCtrlTRAV {
public:
    void CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo_VRTPDFDriver(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        const char* summaryKey, bool vrt);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // The limits and filter of the product type.
    virtual bool InitializeCtrlFormat() = 0;
    bool SetControlValueToUI() override;
    void SetValueFromUIToControl() override;
    bool SetValueToPreference() override { return true; }
    bool SetValueToPreferenceWithPrinterSettings() override { return true; }
    bool GetValueFromPreference() override { return true; }
    bool GetValueFromPreferenceWithPrinterSettings() override { return true; }
    bool SetValueToTicket_withParam_encryptArray(platform::print::PMPrintSettings, bool,
                                                 const std::vector<QWidget*>&) override {
        return true;
    }
    bool SetValueToTicket_withParam(platform::print::PMPrintSettings, bool) override {
        return true;
    }
    bool SetValueToTicketWithQTREnc_withParam(platform::print::PMPrintSettings, bool) override {
        return true;
    }

protected:
    virtual std::uint8_t* SharedBlock() const = 0;
    // The limits and filter of the product type, and a Latin-1 formatter unless the printer is
    // of the PDF-driver family.
    void InstallFormat(const TextEditIniData* ini, const TextEditFilterData* filter);
    std::unique_ptr<PTTextEditFormatterTRAVAccount> formatter_;
};

class PTUITextEditCtrlTRAV : public PTSharedTextEditCtrlTRAV {
public:
    bool InitializeCtrlFormat() override;
    bool PreInvalidateData() override;
    bool InvalidateData() override;
    bool PreInvalidateDataOnCancel() override;

protected:
    std::uint8_t* SharedBlock() const override;
    const char* NULLStringMsg = nullptr;
};

class KPTWNDLOGINTECTRL final : public PTUITextEditCtrlTRAV {
public:
    void
    PTWndLoginTECtrl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo_VRTPDFDriver(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        const char* summaryKey, bool vrt);
    // The login name, when it passes the login-name filter, cut at the last whole character
    // within 32 bytes; else "UnknownUser".
    void SetLoginName(const std::optional<std::string>& loginName);
    const char* getLoginName() const { return loginIni_.defaultText; }

private:
    TextEditIniData loginIni_{};
};

class PTDUTextEditCtrlTRAV final : public PTSharedTextEditCtrlTRAV {
public:
    bool InitializeCtrlFormat() override;
    bool InvalidateData() override;

protected:
    std::uint8_t* SharedBlock() const override;
};

class PTMBNTextEditCtrlTRAV final : public PTTextEditCtrlTRAV {
public:
    void CreateControl_MaxMBNKey_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        QWidget* field, const char* maxKey, const TextEditIniData* ini,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user,
        const TextEditFilterData* filter, const char* summaryKey);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool PreInvalidateData() override;
    bool PreInvalidateDataOnCancel() override;
    void ShowInivalidCharErrMsg();
    // Without the leading zeros: 007 is 7, 000 empty.
    void SetValueFromUIToControl() override;
    std::uint32_t getMaxMailBoxNumber() const { return iMaxMailBoxNumber; }

private:
    bool InRange(std::string_view text) const;

    const char* kPPDMainKey = nullptr;
    std::uint32_t iMaxMailBoxNumber = 0;
};

class PTMBNTextEditCtrlExtTRAV final : public PTTextEditCtrlTRAV {
public:
    bool PreInvalidateData() override;
};

// The text before its first "[n]", the value, and the text after it up to the next "[n]"; the
// text unchanged without a "[n]".
std::string FillCountMarker(const std::string& text, const std::string& value);

// The records of the fields, by product type (the table of the print-type fields).
struct PTFieldRecords {
    const TextEditIniData* ini;
    const TextEditFilterData* filter;
    const char* emptyMessage;  // user ID only
};
PTFieldRecords PTUserIDRecords(std::int32_t productType, bool vrt);
PTFieldRecords PTDocumentNameRecords(std::int32_t productType, bool vrt, bool mailBox);
extern const TextEditIniData printTypeLoginEtxtIniData, printTypeMBNIniData,
    printTypeMBNPasswordIniData;
extern const TextEditFilterData printTypeLoginEtxtFilterDataUTF8, printTypeMBNFilterData,
    printTypeMBNPasswordFilterData;

}  // namespace trav::TRAV_BUILD
