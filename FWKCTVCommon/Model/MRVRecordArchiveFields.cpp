/*
 * Each reader handles one optional field in the same steps: clear the output, accept a missing
 * key, decode, then judge the value. The result tells only fit from unfit, so absence is seen in
 * the output.
 */
#include "FWKCTVCommon/Model/MRVRecordArchiveFields.h"

bool mrvDecodeText(platform::archive::KeyedUnarchiver& coder, std::string_view key,
                   std::optional<std::string>& out) {
    out.reset();
    if (!coder.containsValueForKey(key)) return true;
    out = coder.decodeStringForKey(key);
    // The limit counts bytes and is inclusive: 65536 pass, 65537 do not. An overlong text stays in
    // the output, so it must not be used after false.
    return out && out->size() <= kMaxArchivedTextBytes;
}

bool mrvDecodeBytes(platform::archive::KeyedUnarchiver& coder, std::string_view key,
                    std::optional<std::vector<std::uint8_t>>& out) {
    out.reset();
    if (!coder.containsValueForKey(key)) return true;
    out = coder.decodeBytesForKey(key);
    return out && out->size() <= kMaxArchivedTextBytes;
}

bool mrvDecodeDate(platform::archive::KeyedUnarchiver& coder, std::string_view key,
                   std::optional<platform::text::Date>& out) {
    out.reset();
    if (!coder.containsValueForKey(key)) return true;
    const auto date = coder.decodeDateForKey(key);
    if (!date) return false;
    out = platform::text::Date::fromPlistDate(*date);
    return true;
}
