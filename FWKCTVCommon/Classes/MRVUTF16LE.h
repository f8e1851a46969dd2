// UTF-8 text to and from UTF-16LE bytes, the text form of the PC-fax address files. Written for
// speed: whole files of texts go through here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Appends the UTF-16LE units of `text`, leaving out the units U+0003 and U+0004, which would end
// the field early on reading. A malformed UTF-8 sequence becomes U+FFFD.
void mrvAppendUTF16LEWithoutSeparators(std::string_view text, std::vector<std::uint8_t>& out);
// The same without leaving anything out.
void mrvAppendUTF16LE(std::string_view text, std::vector<std::uint8_t>& out);
// The text of UTF-16LE bytes; an unpaired surrogate becomes U+FFFD, a last odd byte is ignored.
std::string mrvStringFromUTF16LE(std::span<const std::uint8_t> bytes);
// The same into `out`, replacing its content and keeping its capacity.
void mrvAssignStringFromUTF16LE(std::span<const std::uint8_t> bytes, std::string& out);
// Whether the text keeps at least one unit once U+0003 and U+0004 are left out.
bool mrvHasUnitBesidesSeparators(std::string_view text);
