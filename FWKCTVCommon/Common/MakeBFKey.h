// A 16-byte Blowfish key from a user password: the low bytes of its UTF-16 units, padded with
// the leading bytes of the BACK_UP_PASS_KEY setting. Nothing in the library calls it.
#pragma once

#include <cstdint>
#include <string_view>

// Fills all 16 bytes; false (key zeroed) when the pad setting is unusable.
bool MakeBFKey(std::uint8_t key[16], std::string_view password);
