#pragma once

#include <cstdint>

#include "kel/src/wrapper/lzw/public/kel_lzwdecoder.h"

namespace kel {

// TIFF LZW (codes most or least significant bit first, 1,024-byte reads, optional strip byte
// counts) and GIF LZW (least significant bit first in length-prefixed sub-blocks). Every table
// lives in the object.
class KEL_LZWDecoderImpl : public KEL_LZWDecoder {
public:
    explicit KEL_LZWDecoderImpl(KEL_Manager& manager) : KEL_LZWDecoder(manager) {}
    ~KEL_LZWDecoderImpl() override = default;

    bool terminate() override;
    bool process(unsigned char* row, unsigned long& length) override;
    bool next_strip() override;
    bool initiate(KEL_InputStorage* storage, unsigned long data_size, KEL_Endian::EndianType endian,
                  bool tiff, const KEL_Vector<unsigned int>& strip_byte_counts) override;

private:
    static constexpr std::uint16_t no_code = 0xFFFF;
    static constexpr unsigned block_capacity = 1024;
    static constexpr unsigned table_size = 4096;
    // Output since the last clear code, so that a table entry's string is copied from where it
    // was first written rather than walked byte by byte through its prefixes. An entry whose
    // string has left the history (long strings) is walked.
    static constexpr std::uint32_t history_bytes = 1u << 16;
    static constexpr std::uint32_t keep_bytes = 1u << 15;
    static constexpr std::uint32_t rows_chunk = 1u << 14;  // handed to the row per copy at most
    static constexpr std::uint32_t no_offset = 0xFFFFFFFFu;

    // Codes most (Msb) or least significant bit first.
    template <bool Msb>
    bool process_codes(unsigned char* row, unsigned long& length);
    template <bool Msb>
    int read_code();
    // The next code that stands for a string: 1, or 0 at the end code, -1 for a corrupt code
    // and -2 when the input has ended. Clear codes are taken on the way.
    template <bool Msb>
    int next_code(std::uint32_t& code);
    // Decodes the next code's string onto the end of the history: 1, or next_code's result.
    template <bool Msb>
    int decode_code();
    // The string of entry written backward through the prefix links, into at .. at + length.
    void walk_string(std::uint32_t entry, unsigned char* at, std::uint32_t length);
    // Keeps the last keep_bytes of the history (at least the bytes not yet handed out).
    void compact_history();
    // The table entry of the previous string and the first byte of this one; code becomes the
    // previous code.
    void add_entry(std::uint32_t code);
    // The next byte when the fast path of read_code() cannot take it: the strip's end, the
    // next block.
    int read_byte();
    // The end of the bytes of the block that belong to the current strip.
    void update_fast_end();
    int read_tiff_block();
    int read_gif_block();
    void clear_table();
    std::uint32_t change_point(std::uint32_t width) const {
        return tiff_ ? (1u << width) - 1 : 1u << width;
    }
    bool strip_ended() const {
        return strip_count_ != 0 && bytes_before_block_ + block_pos_ >= strip_end_;
    }

    KEL_InputStorage* storage_ = nullptr;
    bool tiff_ = true;
    std::uint16_t clear_code_ = 0;
    std::uint16_t end_code_ = 0;
    std::uint32_t initial_width_ = 0;
    std::uint16_t previous_ = no_code;
    std::uint8_t first_byte_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t next_free_ = 0;
    std::uint32_t change_point_ = 0;
    unsigned char block_[block_capacity] = {};
    std::uint32_t block_length_ = 0;
    std::uint32_t block_pos_ = 0;
    // Decoded bytes: [read_, end_) not yet handed out; one string and a copy's overrun of slack.
    unsigned char history_[history_bytes + table_size + 16] = {};
    std::uint32_t read_ = 0;
    std::uint32_t end_ = 0;
    std::uint32_t last_start_ = no_offset;   // where the previous code's string starts
    std::uint32_t offset_[table_size] = {};  // where each entry's string starts in the history
    std::uint64_t accumulator_ = 0;
    std::int32_t bits_ = 0;
    std::uint16_t prefix_[table_size] = {};
    std::uint8_t suffix_[table_size] = {};
    std::uint16_t length_[table_size] = {};
    bool msb_ = true;
    std::uint32_t fast_end_ = 0;
    int (KEL_LZWDecoderImpl::*block_reader_)() = nullptr;
    std::uint64_t strip_end_ = 0;
    std::uint64_t bytes_before_block_ = 0;
    std::uint32_t strip_index_ = 0;
    unsigned int* strip_byte_counts_ = nullptr;
    std::uint32_t strip_count_ = 0;
};

}  // namespace kel
