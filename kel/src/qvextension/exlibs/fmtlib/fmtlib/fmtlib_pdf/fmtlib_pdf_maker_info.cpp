// The document information dictionary, object 1: dates, the four UCS-2 texts, custom entries
// as #-escaped names with hexadecimal values, creator and producer.
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_str.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_meta_text.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"

namespace {

using namespace fmtlib_pdf_maker;

// Written as its own piece by FmtLibPdfMakerPutMetaData. Custom values get the same two bytes
// another way: as the digits "FEFF" in put_custom, or inside the enciphered bytes in
// encrypt_hex_value.
constexpr uint8_t kByteOrderMark[2] = {0xFE, 0xFF};

// Looks at the first code unit alone, so text must not be null. With two-byte units both bytes
// have to be zero: U+0100 in little-endian order is 00 01, which starts with a zero byte yet is
// not empty.
bool input_is_empty(const void* text, int32_t unit_size) {
    const auto* b = static_cast<const uint8_t*>(text);
    return b[0] == 0 && (unit_size == 1 || b[1] == 0);
}

// The name's UCS-2 form as UTF-8, every byte written as "#" and two hexadecimal digits.
int escape_name(int kind, const void* name, int32_t char_set, FMTLIBPdfMakerCustom& entry) {
    uint8_t ucs2[FMTLIB_PDF_MAKER_CUSTOM_NAME_SIZE] = {};
    int32_t length = -1;
    const int r = FmtLibPdfMakerCreateUCS2MetaData(kind, name, FMTLIB_PDF_MAKER_CUSTOM_NAME_SIZE,
                                                   ucs2, &length, char_set);
    if (r != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileInfo() FmtLibPdfMakerCreateUCS2MetaData error.\n");
        return r;
    }
    // Counts units up to the first zero unit or the converted length, whichever comes first, so
    // padding in the zeroed buffer does not become part of the name.
    int32_t units = 0;
    while (units * 2 < length && (ucs2[units * 2] != 0 || ucs2[units * 2 + 1] != 0)) ++units;
    // Twice the UCS-2 size is enough: a two-byte unit becomes at most three bytes of UTF-8.
    char utf8[FMTLIB_PDF_MAKER_CUSTOM_NAME_SIZE * 2] = {};
    FmtLibStr in{};
    FmtLibStr out{};
    if (FmtLibStr_Make(&in, reinterpret_cast<char*>(ucs2), sizeof ucs2) != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileInfo() FmtLibStr_Make error(tmpInStr).\n");
        return FMTLIB_PDF_ERR_SPACE;
    }
    // Length is in bytes, hence two per unit. It is set by hand because UCS-2 text holds zero
    // bytes, as in 00 44 for "D", and cannot be measured as a C string.
    in.length = static_cast<uint16_t>(units * 2);
    if (FmtLibStr_Make(&out, utf8, sizeof utf8) != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileInfo() FmtLibStr_Make error(tmpOutStr).\n");
        return FMTLIB_PDF_ERR_SPACE;
    }
    if (FmtLibStr_CvtUcs2Utf(&in, &out) != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileInfo() FmtLibStr_CvtUcs2Utf error.\n");
    }
    // Two digits for a byte of UTF-8, plus the terminating zero.
    char hex[sizeof utf8 * 2 + 1];
    FmtLibPdfMakerConvUTF8StrToUTF8Code(utf8, out.length, hex, sizeof hex);
    // For the name "Dept" the digits are 44657074 and the stored name becomes #44#65#70#74.
    entry.name_length = FmtLibPdfMakerAddSharpToUTF8Code(hex, 0, entry.name, sizeof entry.name);
    // The terminator matters later: take_custom compares names with strcmp and put_custom prints
    // them with %s.
    entry.name[entry.name_length] = '\0';
    return 0;
}

// Stores the value as hexadecimal digits of its UCS-2 form, so "Hi" is kept as 00480069. No
// byte-order mark is stored; it is added when the entry is written. value_length is what
// encrypt_hex_value later takes as its digit count.
int take_value(int kind, const void* value, int32_t char_set, FMTLIBPdfMakerCustom& entry) {
    uint8_t ucs2[FMTLIB_PDF_MAKER_META_SIZE] = {};
    int32_t length = -1;
    const int r = FmtLibPdfMakerCreateUCS2MetaData(kind, value, FMTLIB_PDF_MAKER_META_SIZE, ucs2,
                                                   &length, char_set);
    if (r != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileInfo() FmtLibPdfMakerCreateUCS2MetaData error.\n");
        return r;
    }
    entry.value_length =
        FmtLibPdfMakerConvUCS2StrToUCS2Code(ucs2, length, entry.value, sizeof entry.value);
    return 0;
}

// Walks a list that ends with a null pointer and fills m.meta.custom in list order. A null list
// counts as no entries. The first bad item stops the walk with an error, and entries taken before
// it stay in m.
int take_custom(int kind, FMTLIBPdfMakerParam& m, const void* const* list, int32_t char_set) {
    for (int32_t i = 0; list != nullptr && list[i] != nullptr; ++i) {
        // Tested before the item is used, since i also indexes m.meta.custom. A full list passes
        // because its next pointer is the null that ends the loop.
        if (i >= FMTLIB_PDF_MAKER_CUSTOMMETA_NUM) {
            MAKER_ERR(kind,
                      "FmtLibPdfMakerFileInfo() Data error(customMetaData: The number of "
                      "customMeta[] assigned should be within FMTL_PDF_MAKER_CUSTOMMETA_NUM).\n");
            return FMTLIB_PDF_ERR_DATA;
        }
        const auto* item = static_cast<const FMTLIBPdfCustomMeta*>(list[i]);
        if (item->name == nullptr || item->val == nullptr) {
            MAKER_ERR(kind,
                      "FmtLibPdfMakerFileInfo() Data error(customMetaData: name or val == "
                      "NULL).\n");
            return FMTLIB_PDF_ERR_DATA;
        }
        // Width of one code unit: two bytes for UCS-2, one for the other character sets. The null
        // test above has to come first, as input_is_empty reads through the pointer.
        const int32_t probe = char_set == FMTLIB_CHARSET_UCS2 ? 2 : 1;
        if (input_is_empty(item->name, probe) || input_is_empty(item->val, probe)) {
            MAKER_ERR(kind,
                      "FmtLibPdfMakerFileInfo() Data error(customMetaData: name or val ==  "
                      "(empty)).\n");
            return FMTLIB_PDF_ERR_DATA;
        }
        FMTLIBPdfMakerCustom& entry = m.meta.custom[i];
        int r = escape_name(kind, item->name, char_set, entry);
        // Names are compared in escaped form with the entries already taken. The loop condition
        // includes r, so the first match ends the search and its error is returned below before a
        // value is converted.
        for (int32_t k = 0; r == 0 && k < i; ++k) {
            if (std::strcmp(m.meta.custom[k].name, entry.name) == 0) {
                MAKER_ERR(kind,
                          "FmtLibPdfMakerFileInfo(): Duplicate Name Error: customMeta[%d].name and "
                          "customMeta[%d].name.\n",
                          k, i);
                r = FMTLIB_PDF_ERR_DATA;
            }
        }
        if (r == 0) r = take_value(kind, item->val, char_set, entry);
        if (r != 0) return r;
        // Raised after both name and value are in place, because put_custom relies on this count
        // to know how many entries to write.
        m.meta.custom_num = i + 1;
    }
    return 0;
}

// Sends one piece of a string belonging to the information object. A nonzero more announces that
// further pieces of the same string follow; the last piece must pass 0.
int put_string(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, const uint8_t* data,
               uint32_t length, int more) {
    const FMTLIBPdfMakerData piece{length, data};
    return FmtLibPdfMakerPutDataMain(kind, &m, pbuf, &piece, kInfoObj, FMTLIB_PDF_DATA_STRING, more,
                                     1);
}

// The key carries the opening parenthesis, as in "/Creator (", and the closing one is written
// here. Both go out as plain words, while the text between them is sent as string data. The text
// is a C string without a byte-order mark.
int put_text_entry(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, const char* key,
                   const char* text) {
    int r = FmtLibPdfMakerPutWordMain(kind, &m, pbuf, key, kInfoObj, 0, 0, 0);
    if (r == 0) {
        r = put_string(kind, m, pbuf, reinterpret_cast<const uint8_t*>(text),
                       static_cast<uint32_t>(std::strlen(text)), 0);
    }
    return r == 0 ? FmtLibPdfMakerPutWordMain(kind, &m, pbuf, ")\n", kInfoObj, 0, 0, 0) : r;
}

// With encryption the value is enciphered as one string of object 1.
int put_encrypted_value(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf,
                        const FMTLIBPdfMakerCustom& entry) {
    if (m.middlebuf.buf == nullptr || m.enc.hdl == nullptr) return FMTLIB_PDF_ERR_DATA;
    // The middle buffer serves as scratch space for the cipher bytes, and m.word receives their
    // hexadecimal digits; both lose their former content.
    const FMTLIBPdfBuffer area{static_cast<uint32_t>(m.middlebuf.size), m.middlebuf.buf};
    const int r = fmtlib_pdf_meta::encrypt_hex_value(kind, m.enc.hdl, FMTLIBPdfObjRef{kInfoObj, 0},
                                                     entry.value, entry.value_length, area, m.word,
                                                     sizeof m.word);
    // A negative r is an error code; otherwise it is the digit count, and m.word holds a
    // zero-terminated text ready to be written.
    return r < 0 ? r : FmtLibPdfMakerPutWordMain(kind, &m, pbuf, m.word, kInfoObj, 0, 0, 0);
}

int put_custom(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf) {
    for (int32_t i = 0; i < m.meta.custom_num; ++i) {
        const FMTLIBPdfMakerCustom& entry = m.meta.custom[i];
        // The angle brackets are written here for both branches. Without encryption "Dept" with
        // "Hi" gives /#44#65#70#74 <FEFF00480069>; with it, the mark is among the enciphered bytes
        // and so is not printed as a literal.
        int r = put_line(kind, m, pbuf, kInfoObj, "/%s <", entry.name);
        if (r == 0) {
            r = m.enc.on == 1 ? put_encrypted_value(kind, m, pbuf, entry)
                              : put_line(kind, m, pbuf, kInfoObj, "FEFF%s", entry.value);
        }
        if (r == 0) r = put_line(kind, m, pbuf, kInfoObj, ">\n");
        if (r != 0) return r;
    }
    return 0;
}

// Writes from m.meta, which FmtLibPdfMakerFileInfo must have filled beforehand. Once r is nonzero
// the remaining steps are skipped and that code is returned, leaving the object without its
// closing ">>" and "endobj".
int put_dictionary(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, bool dated) {
    // The order must match the texts array in FmtLibPdfMakerFileInfo, because the same index
    // selects the key, the text and its length.
    static const char* const kKeys[FMTLIB_PDF_META_TEXTS] = {"/Author (", "/Keywords (", "/Title (",
                                                             "/Subject ("};
    int r = FmtLibPdfMakerPutObjectStart(kind, &m, pbuf,
                                         FMTLIB_PDF_OBJ_DICT | FMTLIB_PDF_OBJ_RESERVED, kInfoObj);
    if (r == 0 && dated) {
        char date[FMTLIB_PDF_DATE_SIZE + 8];
        r = FmtLibPdfUtilTm2PdfDate(kind, &m.meta.time, date, sizeof date);
        if (r == 0) r = put_text_entry(kind, m, pbuf, "/CreationDate (", date);
        if (r == 0) r = put_text_entry(kind, m, pbuf, "/ModDate (", date);
    }
    for (int t = 0; r == 0 && t < FMTLIB_PDF_META_TEXTS; ++t) {
        // A negative length means there is no such entry. Zero still writes one, holding just the
        // byte-order mark.
        if (m.meta.length[t] >= 0) {
            r = FmtLibPdfMakerPutMetaData(kind, &m, pbuf, m.meta.text[t], m.meta.length[t],
                                          kKeys[t]);
        }
    }
    if (r == 0) r = put_custom(kind, m, pbuf);
    if (r == 0) r = put_text_entry(kind, m, pbuf, "/Creator (", m.meta.creator);
    if (r == 0) r = put_text_entry(kind, m, pbuf, "/Producer (", m.meta.creator);
    return r == 0 ? put_line(kind, m, pbuf, kInfoObj, ">>\nendobj\n") : r;
}

}  // namespace

namespace fmtlib_pdf_meta {

// Turns the digits back into bytes behind a byte-order mark, enciphers them into area and writes
// the result to out as lower-case hexadecimal. Returns the number of digits, or a negative error
// from the later steps. The cipher works on the bytes, not on their digits, so a reader who
// deciphers the string gets UCS-2 text.
int encrypt_hex_value(int kind, FMTLIBPdfEncHdl* enc, FMTLIBPdfObjRef object, const char* digits,
                      int32_t count, const FMTLIBPdfBuffer& area, char* out, int32_t room) {
    // Setting bit 0x20 folds upper case into lower: 'B' becomes 'b', giving 11. Input has to be
    // hexadecimal digits, as nothing else is detected.
    const auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    // The linearized writer's values take up to 12,296 digits: 6,148 bytes after the mark.
    uint8_t plain[6152] = {0xFE, 0xFF};
    int32_t n = 2;
    // Takes digits in pairs, so an odd last one is ignored, and stops when plain is full. The
    // digits 00480069 add four bytes, making n 6.
    for (int32_t i = 0; i + 1 < count && n < static_cast<int32_t>(sizeof plain); i += 2) {
        plain[n++] = static_cast<uint8_t>(nibble(digits[i]) << 4 | nibble(digits[i + 1]));
    }
    int r = FmtLibPdfEncEncryptStart(kind, enc, &object, FMTLIB_PDF_DATA_OTHER);
    if (r != 0) return r;
    const int body = FmtLibPdfEncEncryptProceed(kind, enc, &area, plain, n);
    // The final part is placed directly behind the body. A negative body counts as zero here,
    // which keeps the pointer and the size within area.
    const FMTLIBPdfBuffer rest{area.size - static_cast<uint32_t>(body > 0 ? body : 0),
                               area.buf + (body > 0 ? body : 0)};
    // Called even when the middle step failed, so a started encryption is also ended; the results
    // are looked at afterwards.
    const int last = FmtLibPdfEncEncryptEnd(kind, enc, &rest);
    if (body < 0) return body;
    if (last < 0) return last;
    const int32_t cipher = body + last;
    // Two digits for a byte and one terminating zero: 32 cipher bytes need a room of 65.
    if (cipher * 2 + 1 > room) return FMTLIB_PDF_ERR_SPACE;
    // The size 3 covers two digits and a zero. The next round overwrites that zero, and the last
    // one ends the text.
    for (int32_t i = 0; i < cipher; ++i) std::snprintf(out + 2 * i, 3, "%02x", area.buf[i]);
    return cipher * 2;
}

}  // namespace fmtlib_pdf_meta

extern "C" {

int FmtLibPdfMakerPutMetaData(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                              const uint8_t* data, int32_t length, const char* key) {
    // A negative length is refused here, so callers must leave out absent texts themselves, as
    // put_dictionary does.
    if (maker == nullptr || pbuf == nullptr || data == nullptr || key == nullptr || length < 0) {
        return FMTLIB_PDF_ERR_DATA;
    }
    FMTLIBPdfMakerParam& m = *maker;
    int r = FmtLibPdfMakerPutWordMain(kind, maker, pbuf, key, kInfoObj, 0, 0, 0);
    if (r == 0) r = put_string(kind, m, pbuf, kByteOrderMark, 2, 1);
    if (r == 0) r = put_string(kind, m, pbuf, data, static_cast<uint32_t>(length), 1);
    // Both pieces before this were sent with more set, so an empty piece with more at 0 is needed
    // to finish the string.
    if (r == 0) r = put_string(kind, m, pbuf, nullptr, 0, 0);
    return r == 0 ? FmtLibPdfMakerPutWordMain(kind, maker, pbuf, ")\n", kInfoObj, 0, 0, 0) : r;
}

// All input is checked and converted into m.meta before put_dictionary writes to pbuf, so a
// refused argument produces no partial object. The fields of m.meta converted up to that point do
// keep their new content.
int FmtLibPdfMakerFileInfo(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                           const char* creator, const void* author, const void* keywords,
                           const void* title, const void* subject, const void* const* customMeta,
                           int32_t char_set, const FMTLIBTime* time) {
    if (maker == nullptr || pbuf == nullptr || creator == nullptr) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileInfo() Data error(pparam, pbuf, creator).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    FMTLIBPdfMakerParam& m = *maker;
    if (layer_open(m)) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileInfo() Sequence(Image status = %d).\n", m.image.status);
        return FMTLIB_PDF_ERR_STATUS;
    }
    // strnlen stops at the size of the field, so an overlong creator is not read to its end.
    // Equality is refused too, leaving room for the zero that strcpy copies.
    if (strnlen(creator, sizeof m.meta.creator) >= sizeof m.meta.creator) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileInfo() Data error(creator string is too long).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    std::strcpy(m.meta.creator, creator);
    const void* const texts[FMTLIB_PDF_META_TEXTS] = {author, keywords, title, subject};
    for (int t = 0; t < FMTLIB_PDF_META_TEXTS; ++t) {
        const int r = FmtLibPdfMakerCreateUCS2MetaData(kind, texts[t], FMTLIB_PDF_MAKER_META_SIZE,
                                                       m.meta.text[t], &m.meta.length[t], char_set);
        if (r != 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerFileInfo() FmtLibPdfMakerCreateUCS2MetaData error.\n");
            return r;
        }
    }
    const int r = take_custom(kind, m, customMeta, char_set);
    if (r != 0) return r;
    // Without a time the stored one is left alone, and the dated flag keeps both date entries out.
    if (time != nullptr) m.meta.time = *time;
    return put_dictionary(kind, m, pbuf, time != nullptr);
}

}  // extern "C"
