// What both PC-fax kinds add to their base (the record base or the group base): the time of
// the last edit, kept with undo but not counted, and no number shown.
#pragma once

#include "FWKCTVCommon/Model/MRVDetailText.h"
#include "FWKCTVCommon/Model/MRVMyFaxTime.h"

template <class Base>
class MRVMyFaxKind : public Base {
public:
    // A new record carries the time of its creation.
    explicit MRVMyFaxKind(MRVRecordStart start) : Base(start) {
        if (start == MRVRecordStart::Init) this->storeTimestamp(platform::text::Date::now());
    }

    // Registers undo, does not count: the edit that stamps the record counts.
    void setTimestamp(const std::optional<platform::text::Date>& time) override {
        this->storeTimestampWithUndo(time, &MRVMyFaxKind::setTimestamp);
    }
    std::string numberString() const override { return {}; }
    std::string timestampString() const override {
        return mrvMyFaxTimestampString(this->timestamp());
    }
    std::string timestampStringForSorting() const override {
        return mrvMyFaxTimestampStringForSorting(this->timestamp());
    }

protected:
    void writeDetailHead(MRVDetailText& detail) const override {
        detail.headLine(this->nameLabel(), this->name().value_or(""));
        detail.lastHeadLine(this->timestampLabel(), timestampString());
    }
};
