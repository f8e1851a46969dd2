// PPD attributes: found by name prefix, vendor keywords, numbers read from values, and the
// resource names (interface file and help page) a plug-in's attribute holds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct ppd_file_s;
struct ppd_attr_s;

namespace trav {

// The vendor keyword prefix and the Manufacturer value that selects it.
inline constexpr std::string_view KVendorPPDPrefix = "ZR";
inline constexpr std::string_view KVendorPPDValue = "ZR";

// The first attribute in file order whose name begins with `name`; `spec` is not looked at.
ppd_attr_s* ppdFindAttr_ALT(ppd_file_s* ppd, const char* name, const char* spec);
// The first attribute whose name begins with `name` and whose spec begins with `spec`.
ppd_attr_s* ppdFindAttr_ALT_SPEC(ppd_file_s* ppd, const char* name, const char* spec);
bool CheckIfPPDKeywordSupported(ppd_file_s* ppd, const char* name, const char* prefix);

// Copies the keyword into `out` (at most capacity - 1 bytes, zero-terminated); a keyword whose
// first two characters are the vendor prefix in any case gets the prefix's own spelling when
// the PPD's Manufacturer is the vendor value.
void FixPPDKeywordAccordingToType(ppd_file_s* ppd, const char* keyword, char* out,
                                  std::size_t capacity);

// The first decimal number in the attribute's value (optional white space and sign); -1 when
// the attribute is missing or its value holds no number.
int GetSelvanePWMiniIntValueFromPPD(ppd_file_s* ppd, const char* name);
// The digits of the first three bytes of the value in the PPD's encoding; 0 when missing.
int GetMBMaxNumberFromPPD(ppd_file_s* ppd, const char* name);
// The digits among the first `length` bytes, read as one decimal number (saturating); 0 without.
int getIntFromString(const char* text, int length);

// "<interface>-<help>": part 0 is the text before the first hyphen (the whole value when it has
// none), part 1 the text after it; each at most 254 bytes. Any other part: "".
std::string GetAppResourceName(std::string_view value, int part);
std::string GetAppResourceNameNS(std::string_view value, int part);
// The part's prefix followed by the name (at most 255 characters); the name alone for another
// part; none when the name is not UTF-8.
std::optional<std::string> GetAppFullResourceName(std::string_view name, int part,
                                                  std::string_view prefix0,
                                                  std::string_view prefix1);

}  // namespace trav
