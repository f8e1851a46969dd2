// Plain functions the fax plug-in's classes share: host names to numeric addresses, the help
// book, PPD attributes and the printer's text encoding, group membership, the passcode's
// scrambled form and the escape form of texts with separator characters, the system's minor
// version and the length of a UTF-16 field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/HelpBook.h"
#include "platform/bundle/Bundle.h"

struct ppd_file_s;

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

// Text encodings by the platform's numbers.
using TextEncoding = std::uint32_t;
inline constexpr TextEncoding kTextEncodingUTF8 = 0x08000100;
inline constexpr TextEncoding kTextEncodingShiftJIS_X0213 = 0x0628;
inline constexpr TextEncoding kTextEncodingISOLatin1 = 0x0201;
inline constexpr TextEncoding kTextEncodingWindowsLatin1 = 0x0500;

// 0 with the numeric address of `host` in `buffer` (always zero-terminated); 1 when the
// look-up failed. Without a convertible result the buffer keeps what it held.
int CopyResolvedIPAddress(const char* host, char* buffer, std::size_t size);

// Registers the bundle's help book by its location; nothing without a bundle.
void RegisterHelpBook(const platform::BundleInfo* bundle);
// The help-page opener of the PPD helpers, the same routine.
using trav::GotoHelpPage;
// The page in the book that the bundle's information names for the PPD attribute's value,
// else in the bundle's own book.
void GotoHelpPage2_105(ppd_file_s* ppd, const char* keyword, const platform::BundleInfo* bundle,
                       const std::string& page, const std::optional<std::string>& anchor);
// The page below the folder the PPD attribute names, else below `folder`.
void GotoHelpPage2_106(ppd_file_s* ppd, const char* keyword, const platform::BundleInfo* bundle,
                       const std::string& folder, const std::optional<std::string>& page,
                       const std::optional<std::string>& anchor);

// The encoding "ZRPrinterLanguageEncoding" names, compared exactly; Shift_JIS X0213 otherwise.
TextEncoding GetEncodingInfoFromPPD(ppd_file_s* ppd);
// The value of the first attribute whose name begins with the keyword, as UTF-8.
std::optional<std::string> CopyPPDAttribute(ppd_file_s* ppd, const char* keyword);

// The user the process runs as is in the administrators' group.
bool IsUserAdmin();
// The group is the user's primary group or lists the user; false for an unknown user.
bool CheckUserGroups(const char* user, const char* group);

// The text in the encoding, QTR-scrambled and Base64-encoded; none for an absent or empty
// text, or when a step fails.
std::optional<std::string> CreateEncryptedString(const std::optional<std::string>& text,
                                                 TextEncoding encoding);
std::optional<std::string> CreateDecryptedString(const std::optional<std::string>& text,
                                                 TextEncoding encoding);
// A text holding a comma, an apostrophe, a backslash or a slash becomes "/" and the decimal
// value of each of its bytes in the encoding, taken as signed; other texts stay as they are.
std::optional<std::string> CopyEncodedString(const std::optional<std::string>& text,
                                             TextEncoding encoding);
std::optional<std::string> CopyDecodedString(const std::optional<std::string>& text,
                                             TextEncoding encoding);

// The system's minor version (kernel major release − 4) of the system release setting, held
// once read; −1 while it cannot be read.
int getOSMinorVersion();

// Units before the first zero among the first size/2; −1 for none, a missing buffer or a size
// below 2.
int unicharLength(const std::uint16_t* buffer, int size);

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
