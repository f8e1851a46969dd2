// The constraint cache file: per section a name line and an entry line of
// "<key>@<group>@<option>@<choice>@" entries, then the PPD's edit-date line as a stamp. The
// reader fills a table from one section; the writer builds each section from the PPD.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "VRT-CocoaPDE/TRAVFramework/ConstraintMultimap.h"

struct ppd_file_s;

namespace trav {

inline constexpr std::string_view strPrintFeaturePDETiger = "PrintFeaturePDETiger";
inline constexpr std::string_view strPrintFeaturePDEPanther = "PrintFeaturePDEPanther";
inline constexpr std::string_view strImageOptionPDETiger = "ImageOptionPDETiger";
inline constexpr std::string_view strImageOptionPDEPanther = "ImageOptionPDEPanther";
inline constexpr std::string_view STRPPDSTAMP = "*% Last Edit Date:";

// A section to write: its name and the option keywords whose constraints it holds. A series
// ends with a descriptor without keyword list.
struct x_PDEConstr {
    std::string name;
    const std::vector<std::string>* keywords = nullptr;
};

class CQuickXPPD {
public:
    static constexpr std::size_t kMaxSections = 10;

    CQuickXPPD() = default;
    // A reader of one section into the table.
    CQuickXPPD(ConstraintMultimap* table, std::string sectionName);
    // A writer of the sections up to the ending descriptor (at most ten).
    CQuickXPPD(ppd_file_s* ppd, ConstraintMultimap* table, const x_PDEConstr* sections,
               const char* ppdPath);

    // Adds the entries of every constraint that touches the keyword list; 0.
    int SetXppd(ppd_file_s* ppd, ConstraintMultimap* table);
    int xConst2Hash_O1C1O2C2(ppd_file_s* ppd, ConstraintMultimap* table, int index);
    int xConst2Hash_O1C1O2(ppd_file_s* ppd, ConstraintMultimap* table, int index);
    int xConst2Hash_O1O2C2(ppd_file_s* ppd, ConstraintMultimap* table, int index);
    int xConst2Hash_O1O2(ppd_file_s* ppd, ConstraintMultimap* table, int index);

    // The PPD's first line holding STRPPDSTAMP, without its line end; nothing when there is
    // none. 0.
    int SetFileStamp(std::ostream& out);
    // The file has no header. 0.
    int SetFileHead(std::ostream& out, ppd_file_s* ppd);

    friend std::istream& operator>>(std::istream& in, CQuickXPPD& reader);
    friend std::ostream& operator<<(std::ostream& out, CQuickXPPD& writer);

private:
    ConstraintMultimap* table_ = nullptr;
    ppd_file_s* ppd_ = nullptr;
    std::string sectionName_;
    std::string ppdPath_;
    bool hasPPDPath_ = false;
    std::vector<std::string> keywordList_;
    std::vector<x_PDEConstr> sections_;
};

// When both are given and `text` holds the separator: appends what precedes the first one to
// `out` and removes it and the separator from `text`; otherwise changes nothing.
void getoneline(std::string* text, std::string* out, std::string_view separator);

// The PPD has an attribute whose name begins with the keyword (cut to 19 bytes).
bool CDFKeyExist(ppd_file_s* ppd, std::string_view attributeKeyword);
// Reads the section "<base>Panther" (on 0x1030) or "<base>Tiger" of the cache file the
// attribute names into the table: 0 when the file was opened, 1 when not.
int GetXPPD(ppd_file_s* ppd, ConstraintMultimap* table, std::string_view sectionBase,
            std::string_view attributeKeyword);

}  // namespace trav
