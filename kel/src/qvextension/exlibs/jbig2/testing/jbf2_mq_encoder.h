#pragma once

#include <cstdint>
#include <map>
#include <vector>

// The MQ encoder with the integer and symbol-ID procedures, for test streams. Context tables
// are indexed as the decoder's.
class Jbf2MqEncoder {
public:
    Jbf2MqEncoder();

    void encode(std::uint32_t bit, std::uint32_t cx, std::uint32_t table);
    void encode_integer(std::int32_t value, std::uint32_t table);
    void encode_oob(std::uint32_t table);
    void encode_id(std::uint32_t id, std::uint32_t code_length);
    // Flushes and ends the data with the 0xFF 0xAC marker.
    std::vector<std::uint8_t> finish();
    // A new code stream that keeps every context, as a decoder's INITDEC does.
    void restart();
    // The generic and refinement contexts of another encoder, as a dictionary that uses
    // retained contexts starts.
    void adopt_contexts(const Jbf2MqEncoder& other);

private:
    void encode_bit(std::uint32_t bit, std::uint8_t& context);
    void integer_bit(std::uint32_t bit, std::vector<std::uint8_t>& contexts, std::uint32_t& prev);
    void integer(std::uint32_t sign, std::uint32_t magnitude, std::uint32_t table);
    void renormalise();
    void byte_out();
    void emit(std::uint8_t byte);
    std::vector<std::uint8_t>& contexts(std::uint32_t table, std::size_t size);

    std::uint32_t a = 0x8000;
    std::uint32_t c = 0;
    std::int32_t ct = 12;
    std::vector<std::uint8_t> out;
    std::int64_t bp = -1;  // the byte at bp is B; -1 before the first byte
    std::map<std::uint32_t, std::vector<std::uint8_t>> tables;
};
