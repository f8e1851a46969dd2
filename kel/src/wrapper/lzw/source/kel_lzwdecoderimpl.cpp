#include "kel/src/wrapper/lzw/public/kel_lzwdecoderimpl.h"

#include <algorithm>
#include <cstring>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_stream.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

const std::uint16_t bit_mask[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F,
                                    0x003F, 0x007F, 0x00FF, 0x01FF, 0x03FF, 0x07FF,
                                    0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

bool KEL_LZWDecoderImpl::initiate(KEL_InputStorage* storage, unsigned long data_size,
                                  KEL_Endian::EndianType endian, bool tiff,
                                  const KEL_Vector<unsigned int>& strip_byte_counts) {
    if (!strip_byte_counts.empty()) {
        const std::size_t bytes = strip_byte_counts.size() * sizeof(unsigned int);
        strip_byte_counts_ = static_cast<unsigned int*>(manager().callocate(bytes));
        if (strip_byte_counts_ == nullptr) {
            return false;
        }
        std::copy(strip_byte_counts.begin(), strip_byte_counts.end(), strip_byte_counts_);
        strip_count_ = static_cast<std::uint32_t>(strip_byte_counts.size());
        strip_end_ = strip_byte_counts_[0];
    }
    strip_index_ = 1;
    bytes_before_block_ = 0;
    storage_ = storage;
    tiff_ = tiff;
    if (data_size >= 12) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_LZWDecoderImpl::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    clear_code_ = static_cast<std::uint16_t>(1u << data_size);
    end_code_ = static_cast<std::uint16_t>(clear_code_ + 1);
    initial_width_ = data_size == 1 ? 3 : static_cast<std::uint32_t>(data_size) + 1;
    clear_table();
    block_length_ = block_pos_ = 0;
    bits_ = 0;
    accumulator_ = 0;
    read_ = end_ = 0;
    for (std::uint32_t code = 0; code < next_free_; ++code) {
        prefix_[code] = 0;
        suffix_[code] = static_cast<std::uint8_t>(code);
        length_[code] = 1;
    }
    // The walk of a string does not stop at the end code (above the clear code): a string that
    // continues one after an end code passes it and its prefix 0.
    length_[end_code_] = 2;
    msb_ = tiff && endian != KEL_Endian::little;
    fast_end_ = 0;
    block_reader_ =
        tiff ? &KEL_LZWDecoderImpl::read_tiff_block : &KEL_LZWDecoderImpl::read_gif_block;
    return true;
}

bool KEL_LZWDecoderImpl::terminate() {
    manager().deallocate(strip_byte_counts_);
    strip_byte_counts_ = nullptr;
    strip_count_ = 0;
    return true;
}

void KEL_LZWDecoderImpl::clear_table() {
    previous_ = no_code;
    last_start_ = no_offset;
    width_ = initial_width_;
    next_free_ = clear_code_ + 2u;
    change_point_ = change_point(width_);
}

int KEL_LZWDecoderImpl::read_tiff_block() {
    const long n = storage_->read(block_, block_capacity);
    block_length_ = n > 0 ? static_cast<std::uint32_t>(n) : 0;
    return block_length_ == 0 ? -2 : 0;
}

int KEL_LZWDecoderImpl::read_gif_block() {
    unsigned char length = 0;
    block_length_ = 0;
    if (storage_->read(&length, 1) != 1) {
        return -2;
    }
    if (length == 0) {
        return -1;  // the block terminator before the end code
    }
    long got = 0;
    while (got < length) {
        const long n = storage_->read(block_ + got, length - got);
        if (n <= 0) {
            return -2;
        }
        got += n;
    }
    block_length_ = length;
    return 0;
}

void KEL_LZWDecoderImpl::update_fast_end() {
    fast_end_ = block_length_;
    if (strip_count_ != 0) {
        const std::uint64_t in_strip =
            strip_end_ > bytes_before_block_ ? strip_end_ - bytes_before_block_ : 0;
        fast_end_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(block_length_, in_strip));
    }
}

int KEL_LZWDecoderImpl::read_byte() {
    if (strip_ended()) {
        return -1;  // a strip never gives bytes beyond its count
    }
    if (block_pos_ >= block_length_) {
        bytes_before_block_ += block_length_;
        block_pos_ = 0;
        const int result = (this->*block_reader_)();
        update_fast_end();
        if (result < 0) {
            return result;
        }
    }
    return block_[block_pos_++];
}

template <bool Msb>
inline int KEL_LZWDecoderImpl::read_code() {
    const auto width = static_cast<std::int32_t>(width_);
    while (bits_ < width) {
        if (block_pos_ + 3 <= fast_end_) {
            // Three bytes at once from inside the block and the strip: at least two codes.
            const std::uint64_t b0 = block_[block_pos_];
            const std::uint64_t b1 = block_[block_pos_ + 1];
            const std::uint64_t b2 = block_[block_pos_ + 2];
            block_pos_ += 3;
            if (Msb) {
                accumulator_ = (accumulator_ << 24) | (b0 << 16) | (b1 << 8) | b2;
            } else {
                accumulator_ |= (b0 | (b1 << 8) | (b2 << 16)) << bits_;
            }
            bits_ += 24;
            break;
        }
        const int byte = read_byte();
        if (byte < 0) {
            return byte;
        }
        if (Msb) {
            accumulator_ = (accumulator_ << 8) | static_cast<std::uint64_t>(byte);
        } else {
            accumulator_ |= static_cast<std::uint64_t>(byte) << bits_;
        }
        bits_ += 8;
    }
    if (Msb) {
        const std::int32_t k = bits_ - width;
        const int code = static_cast<int>((accumulator_ >> k) & bit_mask[width]);
        accumulator_ &= (std::uint64_t{1} << k) - 1;
        bits_ = k;
        return code;
    }
    const int code = static_cast<int>(accumulator_ & bit_mask[width]);
    accumulator_ >>= width;
    bits_ -= width;
    return code;
}

template <bool Msb>
inline int KEL_LZWDecoderImpl::next_code(std::uint32_t& ucode) {
    int code = read_code<Msb>();
    for (;; code = read_code<Msb>()) {
        if (code < 0) {
            return code;
        }
        if (code == end_code_) {
            previous_ = end_code_;
            last_start_ = no_offset;  // a code after it walks through the end code's entry
            return 0;
        }
        if (code != clear_code_) {
            break;
        }
        clear_table();
    }
    ucode = static_cast<std::uint32_t>(code);
    // A full table without a clear code, or a code beyond the table: corrupt data.
    if (next_free_ >= change_point_ || ucode > next_free_) {
        return -1;
    }
    if (previous_ == no_code && ucode >= next_free_) {
        return -1;
    }
    return 1;
}

inline void KEL_LZWDecoderImpl::add_entry(std::uint32_t code) {
    prefix_[next_free_] = previous_;
    suffix_[next_free_] = first_byte_;
    length_[next_free_] = static_cast<std::uint16_t>(length_[previous_] + 1);
    offset_[next_free_] = last_start_;  // the previous string, then this one's first byte
    ++next_free_;
    if (next_free_ >= change_point_ && width_ <= 11) {
        ++width_;
        change_point_ = change_point(width_);
    }
    previous_ = static_cast<std::uint16_t>(code);
}

namespace {

// n bytes from src to dst in 8-byte pieces, src + n <= dst: a piece may read bytes behind
// src + n that are not final yet, but they only land behind dst + n, where up to 7 bytes are
// overwritten. A piece may overlap its source (dst - src < 8): each is read whole, then written.
inline void copy_forward(unsigned char* dst, const unsigned char* src, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; i += 8) {
        std::memmove(dst + i, src + i, 8);
    }
}

}  // namespace

void KEL_LZWDecoderImpl::walk_string(std::uint32_t entry, unsigned char* at, std::uint32_t length) {
    unsigned char* p = at + length - 1;
    // Locals: the history's bytes may alias the members as far as the compiler knows.
    const std::uint32_t clear = clear_code_;
    const std::uint16_t* prefix = prefix_;
    const std::uint8_t* suffix = suffix_;
    while (entry > clear) {
        *p-- = suffix[entry];
        entry = prefix[entry];
    }
    *p = suffix[entry];
}

void KEL_LZWDecoderImpl::compact_history() {
    const std::uint32_t shift = end_ - keep_bytes;
    std::memmove(history_, history_ + shift, keep_bytes);
    end_ -= shift;
    read_ -= shift;  // fewer than keep_bytes are waiting
    if (last_start_ != no_offset) {
        last_start_ -= shift;
    }
    for (std::uint32_t code = clear_code_ + 2u; code < next_free_; ++code) {
        offset_[code] = offset_[code] != no_offset && offset_[code] >= shift ? offset_[code] - shift
                                                                             : no_offset;
    }
}

template <bool Msb>
inline int KEL_LZWDecoderImpl::decode_code() {
    std::uint32_t ucode = 0;
    const int result = next_code<Msb>(ucode);
    if (result <= 0) {
        return result;
    }
    if (end_ > history_bytes) {
        compact_history();
    }
    unsigned char* out = history_ + end_;
    if (previous_ == no_code) {
        first_byte_ = suffix_[ucode];
        *out = first_byte_;
        previous_ = static_cast<std::uint16_t>(ucode);
        last_start_ = end_++;
        return 1;
    }
    // KwKwK: the previous string and its own first byte; it lies just before out.
    const bool repeat = ucode == next_free_;
    const std::uint32_t entry = repeat ? previous_ : ucode;
    const std::uint32_t from =
        repeat ? last_start_ : (entry > clear_code_ ? offset_[entry] : no_offset);
    if (from != no_offset) {
        copy_forward(out, history_ + from, length_[entry]);
    } else {
        walk_string(entry, out, length_[entry]);
    }
    const std::uint32_t length = length_[entry] + (repeat ? 1u : 0u);
    if (repeat) {
        out[length - 1] = first_byte_;
    }
    first_byte_ = out[0];
    add_entry(ucode);
    last_start_ = end_;
    end_ += length;
    return 1;
}

bool KEL_LZWDecoderImpl::process(unsigned char* row, unsigned long& length) {
    return msb_ ? process_codes<true>(row, length) : process_codes<false>(row, length);
}

template <bool Msb>
bool KEL_LZWDecoderImpl::process_codes(unsigned char* row, unsigned long& length) {
    unsigned long filled = 0;
    int result = 1;
    // Codes are decoded only while the row lacks bytes, as many as it takes: a string cut by the
    // row's end waits in the history for the next row.
    while (filled < length && result > 0) {
        const auto want =
            static_cast<std::uint32_t>(std::min<unsigned long>(length - filled, rows_chunk));
        while (end_ - read_ < want && result > 0) {
            result = decode_code<Msb>();
        }
        const std::uint32_t n = std::min(end_ - read_, want);
        std::memcpy(row + filled, history_ + read_, n);
        read_ += n;
        filled += n;
    }
    if (result < 0) {
        if (result == -2) {
            length = 0;
        }
        if (strip_count_ == 0) {
            return false;
        }
        manager().status(KEL_WARNING_INVALID_DATA, "KEL_DecodeLZWEngine::execute()", __FILE__,
                         __LINE__);
    }
    return true;  // at the end code the rest of the row stays as it was
}

bool KEL_LZWDecoderImpl::next_strip() {
    if (strip_count_ == 0) {
        return true;
    }
    while (!strip_ended()) {
        if (block_pos_ >= block_length_) {
            bytes_before_block_ += block_length_;
            block_pos_ = 0;
            const int result = (this->*block_reader_)();
            update_fast_end();
            if (result < 0) {
                break;
            }
            continue;
        }
        const std::uint64_t left = strip_end_ - (bytes_before_block_ + block_pos_);
        block_pos_ +=
            static_cast<std::uint32_t>(std::min<std::uint64_t>(left, block_length_ - block_pos_));
    }
    if (strip_index_ < strip_count_) {
        strip_end_ += strip_byte_counts_[strip_index_++];
        update_fast_end();
        bits_ = 0;
        accumulator_ = 0;
        read_ = end_ = 0;
        clear_table();
    }
    return true;
}

}  // namespace kel
