// The listing of an address book: one tab-separated line per record, in a fixed order (kind,
// then number), so that two reads of one book print the same text.
//   email NUMBER NAME ADDRESS
//   email-group NUMBER NAME MEMBERS        (member numbers ascending, "1,2,3")
//   server NUMBER NAME TYPE ADDRESS PORT USER PATH SHARE   (never the password)
//   fax NUMBER NAME FAX FLAG RESERVE
//   fax-group NUMBER NAME MEMBERS
//   subject TEXT / body TEXT               (only when not empty)
//   myfax NUMBER NAME FAX COMPANY MEMO     (PC-fax entries, in list order)
//   myfax-group NUMBER NAME MEMBERS
#pragma once

#include <optional>
#include <string>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

std::string listingOf(const comKorvalenNdLoomfieldScannerMRVRecordDatas& datas);
// The data set of a listing, groups linked; none (with a message) for a malformed line.
std::optional<comKorvalenNdLoomfieldScannerMRVRecordDatas> datasOfListing(const std::string& text,
                                                                          std::string* error);
