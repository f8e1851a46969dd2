// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "VRT-CocoaPDE/TRAVFramework/CQuickXPPD.h"

#include <cups/ppd.h>

#include <fstream>
#include <istream>
#include <ostream>

#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDConstraints.h"
#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"
#include "VRT-CocoaPDE/TRAVFramework/TextWidth.h"
#include "platform/text/Text.h"

namespace trav {
namespace {

// Ends every field, the last one included, so an entry holds four separators.
constexpr std::string_view kSeparator = "@";
constexpr std::size_t kKeywordLimit = 19;

// As atoi; a number no 16-bit index can hold becomes 0xFFFF, which the lookup finds in no PPD
// of usual size, rather than wrapping onto a real choice.
std::uint16_t indexField(const std::string& text) {
    const std::int32_t value = platform::text::intValue(text);
    return value < 0 || value > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(value);
}

// The fields are cut as getoneline cuts them, but by moving a cursor, so a long entry line
// is read in one pass.
bool cutField(std::string_view& rest, std::string& out) {
    // Without a separator both arguments stay as they are, so the caller's cleared field remains
    // empty.
    const std::size_t at = rest.find(kSeparator);
    if (at == std::string_view::npos) return false;
    out.assign(rest.substr(0, at));
    rest.remove_prefix(at + kSeparator.size());
    return true;
}

// From "A:B@1@2@3@" the four cuts take the key "A:B" and the indices 1, 2 and 3 and leave the line
// empty, which ends the loop.
void readEntries(std::string_view line, ConstraintMultimap& table) {
    std::string key, group, option, choice;
    while (!line.empty()) {
        // The strings are reused between entries; without the clearing, a cut-off entry would
        // inherit fields from the one before it.
        key.clear(), group.clear(), option.clear(), choice.clear();
        cutField(line, key);
        cutField(line, group);
        cutField(line, option);
        cutField(line, choice);
        // An entry without a key is dropped only after its other fields were consumed, so the next
        // entry still starts at the right place.
        if (!key.empty()) {
            table.insert(key, {indexField(group), indexField(option), indexField(choice)});
        }
        // A remainder without a separator can no longer be shortened by cutField, and the loop
        // would never end.
        if (line.find(kSeparator) == std::string_view::npos) break;
    }
}

}  // namespace

CQuickXPPD::CQuickXPPD(ConstraintMultimap* table, std::string sectionName)
    : table_(table), sectionName_(std::move(sectionName)) {}

CQuickXPPD::CQuickXPPD(ppd_file_s* ppd, ConstraintMultimap* table, const x_PDEConstr* sections,
                       const char* ppdPath)
    : table_(table), ppd_(ppd), hasPPDPath_(ppdPath != nullptr) {
    if (ppdPath != nullptr) ppdPath_ = ppdPath;
    // Stops at the first descriptor without keywords or after kMaxSections, so a full series of
    // ten needs no ending descriptor. The keyword lists are not copied, only pointed to, and must
    // live until the writer has been streamed out.
    for (std::size_t i = 0; sections != nullptr && i < kMaxSections; ++i) {
        if (sections[i].keywords == nullptr) break;
        sections_.push_back(sections[i]);
    }
}

int CQuickXPPD::SetXppd(ppd_file_s* ppd, ConstraintMultimap* table) {
    // operator<< fills keywordList_ for the section it is writing and empties it afterwards.
    return SetXppdForKeywords(ppd, table, keywordList_);
}

int CQuickXPPD::xConst2Hash_O1C1O2C2(ppd_file_s* ppd, ConstraintMultimap* table, int index) {
    return trav::xConst2Hash_O1C1O2C2(ppd, table, index);
}

int CQuickXPPD::xConst2Hash_O1C1O2(ppd_file_s* ppd, ConstraintMultimap* table, int index) {
    return trav::xConst2Hash_O1C1O2(ppd, table, index);
}

int CQuickXPPD::xConst2Hash_O1O2C2(ppd_file_s* ppd, ConstraintMultimap* table, int index) {
    return trav::xConst2Hash_O1O2C2(ppd, table, index);
}

int CQuickXPPD::xConst2Hash_O1O2(ppd_file_s* ppd, ConstraintMultimap* table, int index) {
    return trav::xConst2Hash_O1O2(ppd, table, index);
}

int CQuickXPPD::SetFileStamp(std::ostream& out) {
    if (!hasPPDPath_) return 0;
    std::ifstream ppd(ppdPath_, std::ios::binary);
    if (!ppd) return 0;
    // Lines end in CR, LF or both; the stamp is one line, never the rest of the file.
    std::string line;
    // Read by character because std::getline would split at LF only. In a CR LF pair the LF merely
    // ends an empty line.
    for (char c; ppd.get(c);) {
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        if (line.find(STRPPDSTAMP) != std::string::npos) break;
        line.clear();
    }
    // Reached after a match or at the end of the file; testing again also catches a stamp on a
    // last line without a line end.
    if (line.find(STRPPDSTAMP) != std::string::npos) out << line;
    return 0;
}

int CQuickXPPD::SetFileHead(std::ostream& out, ppd_file_s* ppd) {
    (void)out, (void)ppd;
    return 0;
}

std::istream& operator>>(std::istream& in, CQuickXPPD& reader) {
    if (!in || reader.table_ == nullptr) return in;
    try {
        std::string line;
        while (std::getline(in, line)) {
            // The name must match the whole line exactly. Just the first match is read, and its
            // entries are added to whatever the table already holds.
            if (line != reader.sectionName_) continue;
            if (std::getline(in, line)) readEntries(line, *reader.table_);
            break;
        }
    } catch (...) {
        // An exception, such as bad_alloc from insert, is reported through the stream; entries
        // inserted before it stay in the table.
        in.setstate(std::ios::badbit);
    }
    return in;
}

// Uses the table as working space: each section is collected in it, written out and cleared. The
// table should be empty on entry, because anything already in it would be written with the first
// section.
std::ostream& operator<<(std::ostream& out, CQuickXPPD& writer) {
    if (writer.table_ == nullptr) return out;
    try {
        for (const x_PDEConstr& section : writer.sections_) {
            // Must precede SetXppd, which takes its keywords from this member.
            writer.keywordList_ = *section.keywords;
            writer.SetXppd(writer.ppd_, writer.table_);
            out << section.name << '\n' << std::flush;
            // Entries come out in bucket order, not in the order they were inserted.
            writer.table_->forEach([&](std::string_view key, const x_constraints& value) {
                out << key << kSeparator << value.groupIndex << kSeparator << value.optionIndex
                    << kSeparator << value.choiceIndex << kSeparator;
            });
            writer.keywordList_.clear();
            writer.table_->clear();
            // Written even when the section has no entries, so that each section takes exactly two
            // lines and the reader finds the next name in its place.
            out << '\n' << std::flush;
        }
        writer.SetFileStamp(out);
    } catch (...) {
        out.setstate(std::ios::badbit);
    }
    return out;
}

void getoneline(std::string* text, std::string* out, std::string_view separator) {
    if (text == nullptr || out == nullptr) return;
    const std::size_t at = text->find(separator);
    if (at == std::string::npos) return;
    out->append(*text, 0, at);
    text->erase(0, at + separator.size());
}

bool CDFKeyExist(ppd_file_s* ppd, std::string_view attributeKeyword) {
    const std::string keyword = TruncateToBytes(attributeKeyword, kKeywordLimit);
    return ppdFindAttr_ALT(ppd, keyword.c_str(), nullptr) != nullptr;
}

int GetXPPD(ppd_file_s* ppd, ConstraintMultimap* table, std::string_view sectionBase,
            std::string_view attributeKeyword) {
    try {
        std::int32_t version = 0;
        Gestalt_ALT(gestaltSystemVersion, &version);
        const std::string base = TruncateToBytes(sectionBase, kKeywordLimit);
        const std::string keyword = TruncateToBytes(attributeKeyword, kKeywordLimit);
        const ppd_attr_t* attr = ppdFindAttr_ALT(ppd, keyword.c_str(), nullptr);
        if (attr == nullptr || attr->value == nullptr || table == nullptr) return 1;
        std::ifstream file(attr->value, std::ios::binary);
        if (!file) return 1;
        // The mask drops the last hex digit: 0x1034 becomes 0x1030 and selects "Panther", while
        // 0x1049 becomes 0x1040 and selects "Tiger". A version left at 0 also selects "Tiger".
        CQuickXPPD reader(table, base + ((version & 0xFFF0) == 0x1030 ? "Panther" : "Tiger"));
        file >> reader;
        return 0;
    } catch (...) {
        return 1;
    }
}

}  // namespace trav
