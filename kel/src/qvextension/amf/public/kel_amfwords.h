#pragma once

#include <cstdint>

namespace kel {

class KEL_InputStorage;
class KEL_OutputStorage;

// Little-endian 32-bit words straight to and from a storage; false on a short transfer.
bool kel_amf_write_words(KEL_OutputStorage* storage, const std::uint32_t* words, unsigned count);
bool kel_amf_read_words(KEL_InputStorage* storage, std::uint32_t* words, unsigned count);
// Reads exactly n bytes.
bool kel_amf_read_bytes(KEL_InputStorage* storage, unsigned char* bytes, long n);
std::uint32_t kel_amf_float_bits(float value);
float kel_amf_bits_float(std::uint32_t bits);

}  // namespace kel
