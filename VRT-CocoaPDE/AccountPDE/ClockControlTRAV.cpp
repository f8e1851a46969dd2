/*
 * Turns the start time between four forms: the picker's moment, a LongDateRec in the value blocks,
 * "HH:MM" text for preferences and summary, and the dated text for the print settings.
 * GetValueFromUI() fills the UI block and records the current time; SetValueFromUIToControl() then
 * copies that block to the committed one. The preference, summary and ticket texts come from the
 * committed block. ConvertToTickectData() chooses today or tomorrow against the recorded time, so
 * a reading of the picker has to come before it.
 */
#include "VRT-CocoaPDE/AccountPDE/ClockControlTRAV.h"

#include <cstdio>
#include <cstring>

#include "VRT-CocoaPDE/AccountPDE/PTPanelControls.h"
#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/CFPreferences.h"
#include "platform/ui/controls/TimePicker.h"

namespace trav::TRAV_BUILD {
namespace {

// Versions are compared in packed form, one hexadecimal digit per place, with the last digit
// masked off before the comparison.
constexpr std::int32_t kLaterLayoutVersion = 0x1070, kUnshiftedVersion = 0x1090;
// Seconds from 1970-01-01 to the system reference date 2001-01-01, both UTC.
constexpr double kReferenceDateOffset = 978307200.0;
constexpr int kDaySeconds = 86400;

// The control keeps a pointer to this record and returns the address of its default value, so it
// must have static storage.
const ClockIniData delayprintClockIniData = {};
const ConstrainArray delayprintConstrainInfo = {};
const AccessInfo delayprintAccessInfo = {kAccessKindDate, kAccessKindDate,
                                         "com.korvalen.nd.kqm.printsettings.DelayPrintTicketKey",
                                         "com.korvalen.nd.kqm.printsettings.DelayPrintReference"};

// Null for an absent control as well as for one of another class, so callers need a single check.
platform::ui::TimePicker* pickerOf(QWidget* control) {
    return dynamic_cast<platform::ui::TimePicker*>(control);
}

GregorianDate localDate(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    GregorianDate date;
    // The C library counts years from 1900 and months from 0, so both are shifted to calendar
    // numbers.
    date.year = local.tm_year + 1900;
    date.month = static_cast<std::int8_t>(local.tm_mon + 1);
    date.day = static_cast<std::int8_t>(local.tm_mday);
    date.hour = static_cast<std::int8_t>(local.tm_hour);
    date.minute = static_cast<std::int8_t>(local.tm_min);
    date.second = local.tm_sec;
    return date;
}

// "2001-01-01 HH:MM:00 +hhmm" as a moment; none for another text.
std::optional<std::time_t> parseStartTime(const char* text) {
    int hour = 0, minute = 0, zone = 0;
    char sign = '+';
    // All four conversions must succeed. The sign is read apart from the digits, so the zone
    // number itself comes out without it: "+0530" gives '+' and 530.
    if (std::sscanf(text, "2001-01-01 %2d:%2d:00 %c%4d", &hour, &minute, &sign, &zone) != 4)
        return std::nullopt;
    // The zone is hours times 100 plus minutes. For "-0330", 330 splits into 3 and 30, making
    // 12600 seconds, negated to -12600; subtracting that turns 08:00 local into 11:30 UTC.
    const long offset = (zone / 100 * 3600L + zone % 100 * 60L) * (sign == '-' ? -1 : 1);
    return static_cast<std::time_t>(platform::utcSeconds(2001, 1, 1, hour, minute) - offset);
}

}  // namespace

void PickerDateToLongDate(std::time_t picked, std::int32_t systemVersion, LongDateRec* date) {
    if (date == nullptr) return;
    // Drops the last digit, so 0x1094 is treated as 0x1090 and every update of a system version
    // behaves alike.
    const std::int32_t version = systemVersion & 0xFFF0;
    std::time_t moment = picked;
    if (version >= kLaterLayoutVersion && version != kUnshiftedVersion) {
        std::tm local{};
        localtime_r(&picked, &local);
        // The offset is the one in force at the picked moment, not now, so daylight saving follows
        // the picked date. Two hours east of GMT adds 7200 seconds.
        moment += local.tm_gmtoff;
    }
    // The date type takes milliseconds; the value is widened to 64 bits before the multiplication
    // so it cannot overflow a narrower time type.
    ConvertNSDateToLongDate(platform::text::Date{static_cast<std::int64_t>(moment) * 1000}, date);
}

// The initial data and the summary key are kept as pointers, not copied, and must outlive the
// control. Without a user, the preference user stays as it was.
void ClockControlTRAV::CreateControl_IniData_ConstrainArray_AccessInfo_usernamein_SummaryStr(
    QWidget* picker, const ClockIniData* ini, const ConstrainArray* constrain,
    const AccessInfo* info, std::optional<std::string> user, const char* summaryKey) {
    CreateControl(picker);
    clockIniDataPtr = ini;
    setConstrainArray(constrain);
    setAccessInfo(info);
    if (user) setPreferenceUser(std::move(*user));
    summarytextRef = summaryKey;
    setDataBlkSize(8);
}

bool ClockControlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) {
    BaseControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    // Value() and the copies below treat each block as exactly one LongDateRec, so the blocks must
    // be at least this large.
    AllocateValueBlocks(sizeof(LongDateRec));
    return true;
}

// A view into the committed block, not a copy. It is null while there is no block, which callers
// have to check.
const LongDateRec* ClockControlTRAV::Value() const {
    return reinterpret_cast<const LongDateRec*>(GetControlBlkPtr());
}

// Goes through text: the record is formatted as a time on 2001-01-01 with its zone, then parsed
// back to a moment. If the text does not parse, the picker keeps what it shows.
bool ClockControlTRAV::ShowDate(const LongDateRec& date) {
    platform::ui::TimePicker* picker = pickerOf(GetControlPtr());
    if (picker == nullptr || accessInfo() == nullptr) return false;
    char text[100];
    ConvertLongDateToNSDate(date, text, sizeof text);
    const auto moment = parseStartTime(text);
    if (!moment) return false;
    picker->setDateValue(*moment);
    return true;
}

bool ClockControlTRAV::SetControlValueToUI() {
    const LongDateRec* value = Value();
    return value != nullptr && ShowDate(*value);
}

bool ClockControlTRAV::SetExternalValueToUI_size(const void* value, std::size_t size) {
    // A larger buffer is accepted and only its first record read; a shorter one is refused before
    // the copy could run past its end.
    if (value == nullptr || size < sizeof(LongDateRec)) return false;
    LongDateRec date;
    std::memcpy(&date, value, sizeof date);
    return ShowDate(date);
}

// Reads the picker into the UI block only; the committed block is untouched. If the picker, a
// block or the access info is absent, the UI block is returned as it stands, possibly null, and
// the recorded time is not renewed.
std::uint8_t* ClockControlTRAV::GetValueFromUI() {
    platform::ui::TimePicker* picker = pickerOf(GetControlPtr());
    std::uint8_t* ui = GetValueFromUIDataBlk();
    if (picker == nullptr || ui == nullptr || GetControlBlkPtr() == nullptr ||
        accessInfo() == nullptr)
        return ui;
    LongDateRec date;
    PickerDateToLongDate(picker->dateValue(), SystemVersion(), &date);
    std::memset(ui, 0, sizeof(LongDateRec));
    std::memcpy(ui, &date, sizeof date);
    // The time of this reading is what CompareTime() later measures the chosen time against.
    const platform::WallTime now = platform::clock().now();
    absoluteTime = static_cast<double>(now.seconds) - kReferenceDateOffset;
    datetimerec = localDate(static_cast<std::time_t>(now.seconds));
    return ui;
}

// The committed block is cleared first, so with no UI data the value becomes hour 0, minute 0
// rather than keeping the earlier time.
void ClockControlTRAV::SetValueFromUIToControl() {
    std::uint8_t* committed = GetControlBlkPtr();
    const std::uint8_t* ui = GetValueFromUIDataBlk();
    if (committed == nullptr) return;
    std::memset(committed, 0, sizeof(LongDateRec));
    if (GetDataBlkSize() != 0 && ui != nullptr) std::memcpy(committed, ui, sizeof(LongDateRec));
}

const void* ClockControlTRAV::GetDefaultDataBlk() const {
    return clockIniDataPtr != nullptr ? &clockIniDataPtr->defaultValue : nullptr;
}

void ClockControlTRAV::ConvertToString_data(char* out, std::size_t length,
                                            const LongDateRec& date) {
    if (out == nullptr || length == 0) return;
    // Both numbers are padded to two digits, 9 and 5 giving "09:05", because
    // ConvertToDate_string() reads by position.
    std::snprintf(out, length, "%s%d:%s%d", date.hour < 10 ? "0" : "", date.hour,
                  date.minute < 10 ? "0" : "", date.minute);
}

std::string ClockControlTRAV::ConvertToCFStr_data(const LongDateRec& date) {
    char text[16];
    ConvertToString_data(text, sizeof text, date);
    return text;
}

// Reads at most five characters at fixed positions, stopping at the first that is not a digit. The
// hour needs its leading zero: "08:30" gives 8 and 30, but "8:30" gives 8 and 0. Values are not
// checked against 23 or 59.
void ClockControlTRAV::ConvertToDate_string(LongDateRec* date, const char* text) {
    if (date == nullptr || text == nullptr) return;
    const std::size_t length = ::strnlen(text, 5);
    const auto number = [&](std::size_t at) {
        int value = 0;
        for (std::size_t i = at; i < at + 2 && i < length && text[i] >= '0' && text[i] <= '9'; ++i)
            value = value * 10 + (text[i] - '0');
        return static_cast<std::int16_t>(value);
    };
    date->hour = number(0);
    date->minute = length > 3 ? number(3) : 0;
}

// Writes straight to the committed block; showing the time in the picker takes a separate
// SetControlValueToUI().
bool ClockControlTRAV::ConvertFromPreferenceString(const char* text) {
    std::uint8_t* committed = GetControlBlkPtr();
    if (text == nullptr || committed == nullptr) return false;
    std::memset(committed, 0, sizeof(LongDateRec));
    LongDateRec date;
    ConvertToDate_string(&date, text);
    std::memcpy(committed, &date, sizeof date);
    return true;
}

bool ClockControlTRAV::ConvertToPreferenceString(TextBuffer text) {
    const LongDateRec* value = Value();
    if (value == nullptr) return false;
    ConvertToString_data(text.data(), text.size(), *value);
    return true;
}

// Compares minutes since midnight: 08:30 is 510 and 14:10 is 850, so the result is -1. Without a
// value the result is 0, which counts as not yet past.
int ClockControlTRAV::CompareTime() const {
    const LongDateRec* value = Value();
    if (value == nullptr) return 0;
    const int mine = value->hour * 60 + value->minute;
    const int recorded = datetimerec.hour * 60 + datetimerec.minute;
    return mine < recorded ? -1 : (mine == recorded ? 0 : 1);
}

bool ClockControlTRAV::ConvertToTickectData(TextBuffer text) {
    const LongDateRec* value = Value();
    if (value == nullptr) return false;
    // Works on a copy, so the recorded time stays as read and a second call reaches the same
    // decision. An equal hour and minute stay on today.
    GregorianDate day = datetimerec;
    if (CompareTime() == -1) {
        // Already past today: the same time tomorrow.
        const std::int64_t tomorrow = platform::clock().now().seconds + kDaySeconds;
        absoluteTime = static_cast<double>(tomorrow) - kReferenceDateOffset;
        day = localDate(static_cast<std::time_t>(tomorrow));
    }
    // Only the date comes from the chosen day; hour and minute are those of the committed value.
    std::snprintf(text.data(), text.size(), "%d:%s%d:%s%d:%s", day.year, day.month < 10 ? "0" : "",
                  day.month, day.day < 10 ? "0" : "", day.day, ConvertToCFStr_data(*value).c_str());
    return true;
}

int ClockControlTRAV::GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                                platform::PlistValue::Array& order) {
    // A constrained or hidden control has no summary line.
    if (!ToGetSummaryText() || summarytextRef == nullptr) return 0;
    // This renews the UI block and the recorded time, while the line below takes its text from the
    // committed block.
    GetValueFromUI();
    const LongDateRec* value = Value();
    if (value == nullptr) return 0;
    const std::string title = PTLocalized(summarytextRef);
    SetSummaryEntry(summary, title, platform::PlistValue::string(ConvertToCFStr_data(*value)));
    order.push_back(platform::PlistValue::string(title));
    return 0;
}

// The value is remembered for the current user. The tables passed here are namespace constants
// because the control holds on to their addresses.
std::unique_ptr<ClockControlTRAV> MakeStartTimeControl(QWidget* picker) {
    auto made = std::make_unique<ClockControlTRAV>();
    made->CreateControl_IniData_ConstrainArray_AccessInfo_usernamein_SummaryStr(
        picker, &delayprintClockIniData, &delayprintConstrainInfo, &delayprintAccessInfo,
        std::string(platform::kCFPreferencesCurrentUser), "Start Print Time");
    return made;
}

}  // namespace trav::TRAV_BUILD
