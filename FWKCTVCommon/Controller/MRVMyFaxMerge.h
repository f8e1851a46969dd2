// A PC-fax file that the user edited while another program changed it: the two edits merged
// entry by entry (entries and groups matched by number), so that a save keeps what the other
// program did to the entries the user left alone.
#pragma once

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

struct MRVMyFaxMerge {
    // Entries and groups to write: the file's as read now, with the user's changes applied;
    // the groups linked to the merged entries.
    comKorvalenNdLoomfieldScannerMRVRecordDatas merged;
    // An entry or group that both sides changed, and differently; the user's version is in
    // `merged`.
    bool conflict = false;
};

// `old` as the user read it, `mine` as the user left it, `current` as the file holds it now.
MRVMyFaxMerge mrvMergeMyFax(const comKorvalenNdLoomfieldScannerMRVRecordDatas& old,
                            const comKorvalenNdLoomfieldScannerMRVRecordDatas& mine,
                            const comKorvalenNdLoomfieldScannerMRVRecordDatas& current);
