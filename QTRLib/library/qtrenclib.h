// QTR password scrambler: XOR with a 4-byte key (applying it twice restores the input) and a
// standard Base64 encoder and decoder. All write into a caller buffer of given capacity and
// report the produced length through outLength.
//
// The scrambling key is a setting: the environment variable MFP_QTR_KEY, when set, replaces
// the built-in default "kqzj" and must hold exactly four bytes; any other value makes
// QtrEncrypt fail with QTR_ERR_KEY_SETTING (logged by the setting's name, never its value).
// Peers must use the same key to read each other's scrambled passwords, so change it only on
// every side at once.
#pragma once

#include <cstdint>

extern "C" {

enum {
    QTR_OK = 0,
    QTR_ERR_NULL_POINTER = -1,  // a required pointer is missing
    QTR_ERR_RANGE = -2,         // a length or capacity is out of range
    QTR_ERR_CAPACITY = -3,      // the output capacity is too small
    QTR_ERR_BAD_INPUT = -4,     // Base64 text holds a character outside the alphabet
    QTR_ERR_KEY_SETTING = -5,   // MFP_QTR_KEY is set but not a key of four bytes
};

// Scrambles (and unscrambles) inputLength bytes; input and output may be the same buffer.
// On QTR_ERR_CAPACITY the output holds the 4-byte groups written before the one that did not
// fit and *outLength counts them.
std::int32_t QtrEncrypt(const unsigned char* input, std::int32_t inputLength, unsigned char* output,
                        std::int32_t* outLength, std::int32_t capacity);

// Base64 (RFC 4648, "=" padding, no line breaks, no terminating zero). A capacity of 0, or
// one below the needed size, answers QTR_ERR_CAPACITY with the needed size in *outLength.
std::int32_t QtrBinToB64(const unsigned char* input, std::int32_t inputLength, char* output,
                         std::int32_t* outLength, std::int32_t capacity);

// Decodes Base64 text whose length is a multiple of 4; white space is skipped, a zero byte
// ends the text. A capacity of 0, or one below the needed size, answers QTR_ERR_CAPACITY with
// the needed size in *outLength.
std::int32_t QtrB64ToBin(const char* input, std::int32_t inputLength, unsigned char* output,
                         std::int32_t* outLength, std::int32_t capacity);

// The same functions under the spelling that some plug-ins use.
std::int32_t QTREncrypt(const unsigned char* input, std::int32_t inputLength, unsigned char* output,
                        std::int32_t* outLength, std::int32_t capacity);
std::int32_t QTRBinToB64(const unsigned char* input, std::int32_t inputLength, char* output,
                         std::int32_t* outLength, std::int32_t capacity);
std::int32_t QTRB64ToBin(const char* input, std::int32_t inputLength, unsigned char* output,
                         std::int32_t* outLength, std::int32_t capacity);

}  // extern "C"
