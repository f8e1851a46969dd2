// Accessors, setters and function slots of the context.
#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

// Reads and writes fields of the codec context, so that callers can query image properties, reach
// the quantisation and Huffman tables and plug in processing functions. The table getters hand out
// pointers to the data the context uses, so a write through one changes what later steps see.
// Indexes and the context pointer are taken as given: the caller keeps them valid. Some of this
// state is shared with the entropy coder, as the bit reader records markers in found_marker and
// the bit writer finds its output buffer through encoder_info. The external decoding functions
// must be registered before the forwarding calls at the end are made.
std::uint16_t qvjpeg_get_width(const qvjpeg_info* info) { return info->width; }
std::uint16_t qvjpeg_get_height(const qvjpeg_info* info) { return info->height; }
// Changes the stored height alone; nothing derived from an earlier height is recomputed here.
void qvjpeg_set_height(qvjpeg_info* info, std::uint16_t height) { info->height = height; }
std::uint64_t qvjpeg_get_channels(const qvjpeg_info* info) { return info->channels; }
std::uint64_t qvjpeg_get_bits_stored(const qvjpeg_info* info) { return info->bits_stored; }
int qvjpeg_is_lossless(const qvjpeg_info* info) {
    return info->frame_marker == qvjpeg::kLosslessMarker ? 1 : 0;
}
// Scan header bytes: Ls (2), Ns, four selector pairs, Ss, Se, Ah x 16 + Al.
int qvjpeg_get_lossless_predictor(const qvjpeg_info* info) { return info->scan_header[11]; }
// The offsets 11 and 13 hold for a header kept with room for four selector pairs, whatever the
// number of components in the scan. The mask drops the high four bits, so a byte of 0x12 gives 2.
int qvjpeg_get_lossless_pt(const qvjpeg_info* info) { return info->scan_header[13] & 0x0F; }
// A negative component_index stands for an interleaved scan; 0 or above names a single component.
int qvjpeg_is_interleaved(const qvjpeg_info* info) { return info->component_index < 0 ? 1 : 0; }
// The first component's width is applied to all channels: 3 channels of width 640 give 1920. The
// result is 0 while raw_data is null.
std::uint64_t qvjpeg_get_temp_linebytes(const qvjpeg_info* info) {
    return info->raw_data ? info->channels * info->raw_data[0].width : 0;
}

std::int32_t* qvjpeg_get_qtable(qvjpeg_info* info, int i) { return info->qtable[i].value; }
std::int32_t* qvjpeg_get_qtable_index(qvjpeg_info* info) { return info->qtable_index; }
int qvjpeg_get_n_qtables(const qvjpeg_info* info) { return info->n_qtables; }
int qvjpeg_get_n_dc_huffman_info(const qvjpeg_info* info) { return info->n_dc_huffman_info; }
int qvjpeg_get_n_ac_huffman_info(const qvjpeg_info* info) { return info->n_ac_huffman_info; }
// Unlike decoding_table() in the bit reader, this checks neither the array for null nor i against
// n_dc_huffman_info, so the caller must do both first.
std::uint8_t* qvjpeg_get_dc_huffman_length_table(qvjpeg_info* info, int i) {
    return info->dc_huffman_info[i].length_table;
}
std::uint8_t* qvjpeg_get_ac_huffman_length_table(qvjpeg_info* info, int i) {
    return info->ac_huffman_info[i].length_table;
}
std::uint8_t* qvjpeg_get_dc_huffman_value_table(qvjpeg_info* info, int i) {
    return info->dc_huffman_info[i].value_table;
}
std::uint8_t* qvjpeg_get_ac_huffman_value_table(qvjpeg_info* info, int i) {
    return info->ac_huffman_info[i].value_table;
}
// The count comes from the context's huffman_value_count, a separate field from the table's own
// n_values, which decode_long_symbol() uses as its bound.
int qvjpeg_get_dc_huffman_value_table_size(const qvjpeg_info* info, int i) {
    return info->huffman_value_count[i];
}
// One entry per component, read by dc_table() to pick the component's table. An entry outside 0 to
// n_dc_huffman_info - 1 makes dc_table() return null.
std::int32_t* qvjpeg_get_dc_huffman_info_index(qvjpeg_info* info) {
    return info->dc_huffman_info_index;
}
std::int32_t* qvjpeg_get_ac_huffman_info_index(qvjpeg_info* info) {
    return info->ac_huffman_info_index;
}

// The four held default infos: DC luminance, DC chrominance, AC luminance, AC chrominance.
std::uint8_t* qvjpeg_get_defalut_dc_bright_huffman_length_table(qvjpeg_info* info) {
    return info->default_huffman_info[0].length_table;
}
std::uint8_t* qvjpeg_get_defalut_dc_bright_huffman_value_table(qvjpeg_info* info) {
    return info->default_huffman_info[0].value_table;
}
std::uint8_t* qvjpeg_get_defalut_dc_color_huffman_length_table(qvjpeg_info* info) {
    return info->default_huffman_info[1].length_table;
}
std::uint8_t* qvjpeg_get_defalut_dc_color_huffman_value_table(qvjpeg_info* info) {
    return info->default_huffman_info[1].value_table;
}
// AC slots follow the two DC ones, so a slot is 2 for AC plus 1 for chrominance: AC chrominance is
// 2 + 1 = 3.
std::uint8_t* qvjpeg_get_defalut_ac_bright_huffman_length_table(qvjpeg_info* info) {
    return info->default_huffman_info[2].length_table;
}
std::uint8_t* qvjpeg_get_defalut_ac_bright_huffman_value_table(qvjpeg_info* info) {
    return info->default_huffman_info[2].value_table;
}
std::uint8_t* qvjpeg_get_defalut_ac_color_huffman_length_table(qvjpeg_info* info) {
    return info->default_huffman_info[3].length_table;
}
std::uint8_t* qvjpeg_get_defalut_ac_color_huffman_value_table(qvjpeg_info* info) {
    return info->default_huffman_info[3].value_table;
}
// The context is ignored, so the result does not depend on it.
const std::int32_t* qvjpeg_get_zigzag_table(const qvjpeg_info*) {
    return qvjpeg::_getZigzagTable();
}

std::int32_t qvjpeg_get_pre_dc_value(const qvjpeg_info* info, int i) {
    return info->pre_dc_value[i];
}
void qvjpeg_set_pre_dc_value(qvjpeg_info* info, int i, std::int32_t value) {
    info->pre_dc_value[i] = value;
}
// This is the pre_dc_value array itself: a write to element 0 changes what
// qvjpeg_get_pre_dc_value(info, 0) returns.
std::int32_t* qvjpeg_get_rst_flag_1ch(qvjpeg_info* info) { return info->pre_dc_value; }
// fill_bits() sets this when 0xFF is followed by a byte other than 0x00 or 0xFF; for FF FF D9 it
// holds 0xD9, as repeated 0xFF bytes are skipped.
std::int32_t qvjpeg_get_found_marker(const qvjpeg_info* info) { return info->found_marker; }
// Leaves input_state alone, so resetting the marker does not by itself undo the kMarkerInData
// state that fill_bits() sets with it.
void qvjpeg_set_found_marker(qvjpeg_info* info, std::int32_t marker) {
    info->found_marker = marker;
}
std::uint8_t qvjpeg_get_last_marker(const qvjpeg_info* info) { return info->last_marker; }
void qvjpeg_set_last_marker(qvjpeg_info* info, std::uint8_t marker) { info->last_marker = marker; }
std::uint8_t qvjpeg_get_last_rst(const qvjpeg_info* info) { return info->last_rst; }
void qvjpeg_set_last_rst(qvjpeg_info* info, std::uint8_t marker) { info->last_rst = marker; }

void* qvjpeg_get_encoder_info(const qvjpeg_info* info) { return info->encoder_info; }
// Stores the pointer without releasing an earlier one. For the baseline encoder it must point to
// an EntropyOutput before a BitWriter is built, because the constructor reads its used count.
void qvjpeg_set_encoder_info(qvjpeg_info* info, void* state) { info->encoder_info = state; }
void* qvjpeg_get_decoder_info(const qvjpeg_info* info) { return info->decoder_info; }
void qvjpeg_set_decoder_info(qvjpeg_info* info, void* state) { info->decoder_info = state; }
int qvjpeg_alignment128_mcu_block(const qvjpeg_info* info) { return info->alignment128_mcu_block; }
int qvjpeg_use_zripp(const qvjpeg_info* info) { return info->use_zripp; }
void qvjpegdec_set_huffpred(qvjpeg_info* info) { info->huffpred = 1; }

int qvjpegenc_is_optimized(const qvjpeg_info* info) { return info->optimized; }
int qvjpegenc_has_color_difference_channel(const qvjpeg_info* info) {
    return info->color_difference;
}
// The table setters below do not update this number, so it has to be set separately.
void qvjpegenc_set_dht_num(qvjpeg_info* info, std::int64_t n) { info->dht_num = n; }
// The pointer is kept, not the bytes, so the array must outlive its use. The length and value
// tables of one DHT entry go to the same i.
void qvjpegenc_set_dht_dc_length_table(qvjpeg_info* info, int i, std::uint8_t* counts) {
    info->dht_is_dc[i] = 1;
    info->dht_length_table[i] = counts;
}
void qvjpegenc_set_dht_dc_value_table(qvjpeg_info* info, int i, std::uint8_t* values) {
    info->dht_is_dc[i] = 1;
    info->dht_value_table[i] = values;
}
// DC and AC tables share the same slots, and the last call decides dht_is_dc. Setting a DC table
// and then an AC table at slot 0 leaves slot 0 marked AC, so two of each kind need four different
// slots.
void qvjpegenc_set_dht_ac_length_table(qvjpeg_info* info, int i, std::uint8_t* counts) {
    info->dht_is_dc[i] = 0;
    info->dht_length_table[i] = counts;
}
void qvjpegenc_set_dht_ac_value_table(qvjpeg_info* info, int i, std::uint8_t* values) {
    info->dht_is_dc[i] = 0;
    info->dht_value_table[i] = values;
}

// Held per component, so components can use different functions; the other function slots below
// hold one per context.
void qvjpeg_set_idct_func(qvjpeg_info* info, int component, qvjpeg_block_func func) {
    info->idct_func[component] = func;
}
void qvjpeg_set_huffman_decode_func(qvjpeg_info* info, qvjpeg_block_status_func func) {
    info->huffman_decode_func = func;
}
void qvjpeg_set_huffman_encode_func(qvjpeg_info* info, qvjpeg_block_status_func func) {
    info->huffman_encode_func = func;
}
void qvjpeg_set_huffman_reset_func(qvjpeg_info* info, qvjpeg_context_func func) {
    info->huffman_reset_func = func;
}
void qvjpeg_set_mcu_func(qvjpeg_info* info, qvjpeg_mcu_func func) { info->mcu_func = func; }
void qvjpeg_set_input_rst_func(qvjpeg_info* info, qvjpeg_context_func func) {
    info->input_rst_func = func;
}
void qvjpeg_set_skip_rst_func(qvjpeg_info* info, qvjpeg_context_func func) {
    info->skip_rst_func = func;
}
void qvjpeg_set_reconstruct_pred_func(qvjpeg_info* info, qvjpeg_generic_func func) {
    info->reconstruct_pred_func = func;
}
void qvjpeg_set_reconstruct_predictor_row_func(qvjpeg_info* info, qvjpeg_generic_func func) {
    info->reconstruct_predictor_row_func = func;
}
void qvjpeg_set_diff_pred_func(qvjpeg_info* info, qvjpeg_generic_func func) {
    info->diff_pred_func = func;
}
void qvjpeg_set_difference_predictor_row_func(qvjpeg_info* info, qvjpeg_generic_func func) {
    info->difference_predictor_row_func = func;
}
void qvjpeg_set_calc_huff_statistics_func(qvjpeg_info* info, qvjpeg_generic_func func) {
    info->calc_huff_statistics_func = func;
}
void qvjpeg_set_opt_huff_table_func(qvjpeg_info* info, qvjpeg_generic_func func) {
    info->opt_huff_table_func = func;
}

// Registering also turns on use_zripp, which qvjpeg_use_zripp() reports. The pointers are not
// examined: kOk comes back even for null ones, and the flag is set all the same.
int qvjpegdec_set_decoding_main_functions(qvjpeg_info* info, qvjpeg_generic_func decode_huffman,
                                          qvjpeg_generic_func dct_quantization_inverse,
                                          qvjpeg_generic_func third) {
    info->use_zripp = 1;
    info->ext_decode_huffman = decode_huffman;
    info->ext_dct_quantization_inverse = dct_quantization_inverse;
    info->ext_main_third = third;
    return qvjpeg::kOk;
}
int qvjpegdec_set_color_convertion_functions(qvjpeg_info* info, qvjpeg_generic_func convert) {
    info->use_zripp = 1;
    info->ext_color_convertion = convert;
    return qvjpeg::kOk;
}
// Replaces all five pointers together. Three are called through the forwarding functions below,
// while initiate_process_info and set_decoding_tables are handed back as pointers.
int qvjpegdec_set_decoding_table_functions(qvjpeg_info* info,
                                           qvjpeg_two_arg_func is_huffman_decoder_effective,
                                           qvjpeg_generic_func initiate_process_info,
                                           qvjpeg_generic_func set_decoding_tables,
                                           qvjpeg_two_arg_func is_setting_tables,
                                           qvjpeg_four_arg_func make_decoding_table) {
    info->use_zripp = 1;
    info->ext_is_huffman_decoder_effective = is_huffman_decoder_effective;
    info->ext_initiate_huffman_decoding_process_info = initiate_process_info;
    info->ext_set_decoding_tables = set_decoding_tables;
    info->ext_is_setting_tables = is_setting_tables;
    info->ext_make_decoding_table = make_decoding_table;
    return qvjpeg::kOk;
}
// Does not touch use_zripp, unlike the other registration functions, so registering sizes alone
// leaves that flag as it was.
int qvjpegdec_set_decoding_memsize_functions(qvjpeg_info* info, qvjpeg_size_func decoding_info_size,
                                             qvjpeg_size_func dc_decoding_table_size,
                                             qvjpeg_size_func ac_decoding_table_size) {
    info->ext_decoding_info_size = decoding_info_size;
    info->ext_dc_decoding_table_size = dc_decoding_table_size;
    info->ext_ac_decoding_table_size = ac_decoding_table_size;
    return qvjpeg::kOk;
}
// Needs a non-null function from qvjpegdec_set_decoding_table_functions(), as the pointer is
// called unchecked. The context is not passed on, so the callback sees only a and b.
int qvjpeg_is_huffman_decoder_effective(qvjpeg_info* info, void* a, void* b) {
    return info->ext_is_huffman_decoder_effective(a, b);
}
// This and the two size queries below depend on qvjpegdec_set_decoding_memsize_functions() having
// been called first.
std::uint64_t qvjpeg_decoding_info_size(qvjpeg_info* info, void* a) {
    return info->ext_decoding_info_size(a);
}
std::uint64_t qvjpeg_dc_decoding_table_size(qvjpeg_info* info, void* a) {
    return info->ext_dc_decoding_table_size(a);
}
std::uint64_t qvjpeg_ac_decoding_table_size(qvjpeg_info* info, void* a) {
    return info->ext_ac_decoding_table_size(a);
}
int qvjpeg_is_setting_tables(qvjpeg_info* info, void* a, void* b) {
    return info->ext_is_setting_tables(a, b);
}
int qvjpeg_make_decoding_table(qvjpeg_info* info, void* a, void* b, void* c, void* d) {
    return info->ext_make_decoding_table(a, b, c, d);
}
// Returns the registered pointer without calling it; the caller makes the call with the arguments
// that function expects. The three getters below work the same way.
qvjpeg_generic_func qvjpeg_initiate_huffman_decoding_process_info(const qvjpeg_info* info) {
    return info->ext_initiate_huffman_decoding_process_info;
}
qvjpeg_generic_func qvjpeg_set_decoding_tables(const qvjpeg_info* info) {
    return info->ext_set_decoding_tables;
}
qvjpeg_generic_func qvjpeg_decode_huffman(const qvjpeg_info* info) {
    return info->ext_decode_huffman;
}
qvjpeg_generic_func qvjpeg_dct_quantization_inverse(const qvjpeg_info* info) {
    return info->ext_dct_quantization_inverse;
}
