// Entropy coder of lossless JPEG: decoding lookups built from DC tables, row decoders for one,
// three and four interleaved components (optionally undoing predictor 1), category statistics
// for optimised tables and row encoders. Every call works on a caller-allocated info block;
// results are 0 for success and negative for failure.
#pragma once

#include <cstdint>

// One decoding table. The 8-bit layout uses all five lookups; the 16-bit layout keeps its
// length and category lookups (65,535 entries each) in prefix_length and prefix_category.
struct zrhuff_decode_table {
    // Every member is a pointer to storage outside the struct, so copying a descriptor shares the
    // lookups instead of duplicating them.
    std::uint16_t* prefix_length;
    std::uint16_t* prefix_category;
    std::uint16_t* suffix_length;
    std::uint16_t* suffix_category;
    std::uint16_t* prefix_value;
    std::uint32_t* sizes;
    std::uint32_t* codes;
};

// Holds one read position and one bit count, so an info block follows one coded stream at a time.
struct zrhuff_decode_state {
    const std::uint8_t* input;
    std::int32_t unread_bits;
    std::int32_t previous_first;
    std::int32_t previous_firsts[4];
};

// tables[16] bounds both the count given to the builders and the table index given to the row
// decoders, 0 to 15. The struct's own size leaves out the arrays behind the descriptors, so sizeof
// is not enough for the allocation.
struct zrhuff_decode_info {
    zrhuff_decode_table tables[16];
    zrhuff_decode_state state;
};

struct zrhuff_encode_info {
    std::uint8_t* stores[4];
    std::uint8_t* cursors[4];
    // Bits that do not fill a byte wait here between calls, so consecutive rows of one scan need
    // the same block.
    std::int32_t pending_bits;
    std::int32_t row_counter;
    std::uint8_t accumulator;
    // Indexed by component, then by lossless JPEG category 0 to 16. A category is the bit length
    // of the difference's magnitude: 5 and -5 are both category 3, followed by 3 extra bits, 101
    // for 5 and 010 for -5 (-5 + 7 = 2).
    std::uint32_t code_bits[4][17];
    std::uint32_t codes[4][17];
};

// 2^k - 1 for k from 0 to 16.
extern const std::uint32_t _right_bit_mask[17];

// Decode side.
std::uint64_t zrhuff_CalcDecodeInfoSize(int count, const std::int32_t* code_counts);
// The two lookups alone take 2 x 65,535 x 2 = 262,140 bytes per table, so size the block with the
// function of the layout that will be built. The result is an unsigned size and cannot report
// failure as a negative value.
std::uint64_t zrhuff_CalcDecodeInfoSizeFor16BitsTable(int count, const std::int32_t* code_counts);
std::uint64_t zrhuffDecodeTablesSize(int count, const std::int32_t* code_counts,
                                     std::uint8_t* storage, zrhuff_decode_table* descriptors);
std::uint64_t zrhuffDecodeTablesSizeFor16BitsTable(int count, const std::int32_t* code_counts,
                                                   std::uint8_t* storage,
                                                   zrhuff_decode_table* descriptors);
// code_counts, values and bits are parallel arrays with one element per table. Use the same count
// and code_counts that sized the block.
int zrhuff_MakeDecodeInfo(int count, const std::int32_t* code_counts,
                          const std::uint8_t* const* values, const std::uint8_t* const* bits,
                          zrhuff_decode_info* info);
// info has no field that records its layout. A block built here must go only to the decoders whose
// names end in For16BitsTable; the others expect the suffix lookups, which this layout does not
// use.
int zrhuff_MakeDecodeInfoFor16BitsTable(int count, const std::int32_t* code_counts,
                                        const std::uint8_t* const* values,
                                        const std::uint8_t* const* bits, zrhuff_decode_info* info);
// In JPEG's code order, two codes of 2 bits and one of 3 bits give the sizes 2, 2, 3.
int zrhuffMakeHuffmanSizeTable(const std::uint8_t* bits, int n, std::uint32_t* sizes);
// Sizes 2, 2, 3 give the codes 00, 01 and 100: add one for the next code, then shift left when the
// length grows. Returns nothing, so bad sizes have to be caught before this call.
void zrhuffMakeHuffmanCodeTable(int n, const std::uint32_t* sizes, std::uint32_t* codes);
// Takes sizes and codes as const input, so both steps above must be done first.
int zrhuffMakeHuffmanSearchTable(const std::uint8_t* bits, const std::uint32_t* sizes,
                                 const std::uint8_t* values, const std::uint32_t* codes,
                                 zrhuff_decode_table* table);
// A JPEG code has at most 16 bits, so one lookup on 16 bits can resolve it without a suffix step.
int zrhuffMakeHuffmanSearchTableFor16BitsTable(const std::uint8_t* bits, const std::uint32_t* sizes,
                                               const std::uint8_t* values,
                                               const std::uint32_t* codes,
                                               zrhuff_decode_table* table);
int zrhuff_DecodeHuffmanStateInit(zrhuff_decode_info* info);
// Gives the address of a pointer, not a copy, so the caller can move the read position; the bytes
// behind it stay const.
const std::uint8_t** zrhuff_DecodeInputBufPtr(zrhuff_decode_info* info);

// All five outputs have the same type, and their order differs from zrhuff_decode_table:
// suffix_length comes before prefix_category here. A swapped pair still compiles.
void set_search_8bits_table_for_3channels(std::uint16_t** prefix_length,
                                          std::uint16_t** suffix_length,
                                          std::uint16_t** prefix_category,
                                          std::uint16_t** suffix_category,
                                          std::uint16_t** prefix_value, zrhuff_decode_info* info);
void set_search_8bits_table_for_4channels(std::uint16_t** prefix_length,
                                          std::uint16_t** suffix_length,
                                          std::uint16_t** prefix_category,
                                          std::uint16_t** suffix_category,
                                          std::uint16_t** prefix_value, zrhuff_decode_info* info);
void set_search_16bits_table_for_3channels(std::uint16_t** length, std::uint16_t** category,
                                           zrhuff_decode_info* info);
void set_search_16bits_table_for_4channels(std::uint16_t** length, std::uint16_t** category,
                                           zrhuff_decode_info* info);

// Row decoders: differences (or, for the ReconstPred ones, samples with predictor 1 undone).
int zrhuff_DecodeHuffman1ChannelRow(std::uint64_t width, int table, zrhuff_decode_info* info,
                                    const std::uint8_t* input, std::uint16_t* differences);
// One output row per component, passed as an array of row pointers. Differences are kept modulo
// 65,536, so -3 is stored as 65,533.
int zrhuff_DecodeHuffman3ChannelsRow(std::uint64_t width, zrhuff_decode_info* info,
                                     const std::uint8_t* input, std::uint16_t** differences);
int zrhuff_DecodeHuffman4ChannelsRow(std::uint64_t width, zrhuff_decode_info* info,
                                     const std::uint8_t* input, std::uint16_t** differences);
int zrhuff_DecodeHuffman1ChannelRowFor16BitsTable(std::uint64_t width, int table,
                                                  zrhuff_decode_info* info,
                                                  const std::uint8_t* input,
                                                  std::uint16_t* differences);
int zrhuff_DecodeHuffman3ChannelsRowFor16BitsTable(std::uint64_t width, int table,
                                                   zrhuff_decode_info* info,
                                                   const std::uint8_t* input,
                                                   std::uint16_t** differences);
int zrhuff_DecodeHuffman4ChannelsRowFor16BitsTable(std::uint64_t width, int table,
                                                   zrhuff_decode_info* info,
                                                   const std::uint8_t* input,
                                                   std::uint16_t** differences);
// first carries the prediction for the row's first sample; each later sample adds its difference
// to the left neighbour. With 120 in first, differences 3 and -1 give 123 and 122.
int zrhuff_DecodeHuffmanReconstPred8Bits1ChannelRow(std::uint64_t width, int table,
                                                    zrhuff_decode_info* info,
                                                    const std::uint8_t* input,
                                                    std::uint8_t* samples, std::int32_t* first);
int zrhuff_DecodeHuffmanReconstPred8Bits3ChannelsRow(std::uint64_t width, zrhuff_decode_info* info,
                                                     const std::uint8_t* input,
                                                     std::uint8_t* pixels, std::int32_t* first);
int zrhuff_DecodeHuffmanReconstPred8Bits4ChannelsRow(std::uint64_t width, zrhuff_decode_info* info,
                                                     const std::uint8_t* input,
                                                     std::uint8_t* pixels, std::int32_t* first);
// The two sizes in these names are independent: 16Bits after Pred is the sample type, while
// For16BitsTable is the lookup layout. This one writes 16-bit samples from the 8-bit layout.
int zrhuff_DecodeHuffmanReconstPred16Bits1ChannelRow(std::uint64_t width, int table,
                                                     zrhuff_decode_info* info,
                                                     const std::uint8_t* input,
                                                     std::uint16_t* samples, std::int32_t* first);
int zrhuff_DecodeHuffmanReconstPred16Bits3ChannelsRow(std::uint64_t width, zrhuff_decode_info* info,
                                                      const std::uint8_t* input,
                                                      std::uint16_t* pixels, std::int32_t* first);
int zrhuff_DecodeHuffmanReconstPred16Bits4ChannelsRow(std::uint64_t width, zrhuff_decode_info* info,
                                                      const std::uint8_t* input,
                                                      std::uint16_t* pixels, std::int32_t* first);
int zrhuff_DecodeHuffmanReconstPred16Bits1ChannelRowFor16BitsTable(std::uint64_t width, int table,
                                                                   zrhuff_decode_info* info,
                                                                   const std::uint8_t* input,
                                                                   std::uint16_t* samples,
                                                                   std::int32_t* first);
int zrhuff_DecodeHuffmanReconstPred16Bits3ChannelsRowFor16BitsTable(std::uint64_t width,
                                                                    zrhuff_decode_info* info,
                                                                    const std::uint8_t* input,
                                                                    std::uint16_t* pixels,
                                                                    std::int32_t* first);
int zrhuff_DecodeHuffmanReconstPred16Bits4ChannelsRowFor16BitsTable(std::uint64_t width,
                                                                    zrhuff_decode_info* info,
                                                                    const std::uint8_t* input,
                                                                    std::uint16_t* pixels,
                                                                    std::int32_t* first);

// Encode side.
std::uint64_t zrhuff_CalcEncodeInfoSize(std::uint64_t step, int components);
// stores and cursors have four slots, so components is at most 4; step and components must match
// the values that sized the block.
int zrhuff_MakeEncodeInfo(std::uint64_t step, int components, zrhuff_encode_info* info);
void zrhuff_MakeZRHuffmanTable(const std::uint8_t* bits, const std::uint8_t* values,
                               zrhuff_encode_info* info, int component);
int zrhuff_ConvertHuffmanEncodeTable(const std::uint16_t (*tables)[17][2], int count,
                                     zrhuff_encode_info* info);
// differences is not const, so do not count on the row being unchanged. Categories run from 0 to
// 16, so counts needs at least 17 slots.
int zrhuff_GetHuffmanStatistics(std::uint64_t width, int component, std::uint16_t* differences,
                                zrhuff_encode_info* info, std::uint32_t* counts);
// The first sample has no left neighbour. Lossless JPEG predicts it as 2^(bits - 1) on the first
// row, 128 for 8 bits, and from the sample above on later rows. Samples 130, 131, 129 on a first
// row give 2, 1 and 65,534, which is -2 modulo 65,536.
int zrhuff_DiffPredAndGetHuffmanStatistics(std::uint64_t width, int component, int bits, int first,
                                           std::int32_t previous_first,
                                           const std::uint16_t* samples, zrhuff_encode_info* info,
                                           std::uint32_t* counts, std::uint16_t* differences);
// The component codes in info must be set first. const covers the array of row pointers, not the
// values they point to.
int zrhuff_EncodeHuffman(std::uint16_t* const* differences, std::uint64_t width, int components,
                         std::uint8_t* output, std::uint64_t* bytes, zrhuff_encode_info* info);
int zrhuff_OptEncodeHuffmanGrayRow(std::uint16_t* const* differences, std::uint64_t width,
                                   std::uint8_t* output, std::uint64_t* bytes,
                                   zrhuff_encode_info* info);
int zrhuff_OptEncodeHuffmanColorRow(std::uint16_t* const* differences, std::uint64_t width,
                                    int components, std::uint8_t* output, std::uint64_t* bytes,
                                    zrhuff_encode_info* info);
int zrhuff_EncodeHuffmanStateInit(std::uint8_t* output, std::uint64_t* bytes,
                                  zrhuff_encode_info* info);
