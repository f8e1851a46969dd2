// The base keys of every archived record.
#include "FWKCTVCommon/Model/MRVRecordArchiveFields.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;

// Writes and reads back the fields shared by the records through a keyed archive. Both methods
// must use the same key strings; decodeBaseFields() stops at the first text that fails, leaving
// number and favorite flag already overwritten.
void Record::encodeWithCoder(platform::archive::KeyedArchiver& coder) const {
    coder.encodeInt_forKey(number_, "Number");
    coder.encodeObject_forKey(name_, "Name");
    coder.encodeObject_forKey(indexKey_, "Index Key");
    coder.encodeInt_forKey(isFavorite_ ? 1 : 0, "Favorite");
}

bool Record::decodeBaseFields(platform::archive::KeyedUnarchiver& coder) {
    number_ = coder.decodeInt32ForKey("Number");
    isFavorite_ = coder.decodeIntForKey("Favorite") != 0;
    return mrvDecodeText(coder, "Name", name_) && mrvDecodeText(coder, "Index Key", indexKey_);
}
