// The start time of delayed print: an hour and a minute from the time picker, remembered per
// printer as "HH:MM", and written into the print settings as the next such moment:
// year:month:day:hour:minute, today or tomorrow.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/AccountPDE/PTState.h"
#include "VRT-CocoaPDE/TRAVFramework/StartTime.h"

namespace trav::TRAV_BUILD {

struct ClockIniData {
    LongDateRec initialValue;
    LongDateRec defaultValue;
};

// The Gregorian date and time recorded with a reading of the picker.
struct GregorianDate {
    std::int32_t year = 0;
    std::int8_t month = 0, day = 0, hour = 0, minute = 0;
    double second = 0;
};

class ClockControlTRAV final : public BaseControlTRAVWatermark {
public:
    void CreateControl_IniData_ConstrainArray_AccessInfo_usernamein_SummaryStr(
        QWidget* picker, const ClockIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const char* summaryKey);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool SetControlValueToUI() override;
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;
    std::uint8_t* GetValueFromUI() override;
    std::uint8_t* GetValueFromControl() override { return GetControlBlkPtr(); }
    void SetValueFromUIToControl() override;
    const void* GetDefaultDataBlk() const override;
    std::size_t GetDefaultDataSize() const override { return sizeof(LongDateRec); }
    bool ConvertFromPreferenceString(const char* text) override;
    bool ConvertToPreferenceString(TextBuffer text) override;
    bool ConvertToTickectData(TextBuffer text) override;
    // "HH:MM" of the record, into the buffer (at most `length` bytes with the zero).
    static void ConvertToString_data(char* out, std::size_t length, const LongDateRec& date);
    static std::string ConvertToCFStr_data(const LongDateRec& date);
    // Hour from characters 1 and 2, minute from 4 and 5; the separator is not read.
    static void ConvertToDate_string(LongDateRec* date, const char* text);
    // -1 when the value is earlier than the recorded hour and minute, 0 equal, 1 later.
    int CompareTime() const;
    bool ToGetSummaryText() const { return constrainCount() <= 0 && hideCount() <= 0; }
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;
    const GregorianDate& getDateTimeRec() const { return datetimerec; }

private:
    bool ShowDate(const LongDateRec& date);
    const LongDateRec* Value() const;

    const ClockIniData* clockIniDataPtr = nullptr;
    GregorianDate datetimerec;
    double absoluteTime = 0;
    const char* summarytextRef = nullptr;
};

// The picker's moment as the hour and minute the job starts at, for a system version: below
// 10.7 and on 10.9 as the local time; on 10.7, 10.8 and from 10.10 on shifted first by the
// zone's offset from GMT.
void PickerDateToLongDate(std::time_t picked, std::int32_t systemVersion, LongDateRec* date);

// The delayed window's start-time control, bound to the picker.
std::unique_ptr<ClockControlTRAV> MakeStartTimeControl(QWidget* picker);

}  // namespace trav::TRAV_BUILD
