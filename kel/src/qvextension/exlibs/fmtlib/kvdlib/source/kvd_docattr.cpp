/*
 * Collects the attributes of a document in fixed arrays and encodes them as one storage. add()
 * checks and copies an attribute into the slot at count_, and count_ moves on only when everything
 * was accepted. encode() then writes the count and three consecutive ids per attribute, for name,
 * type and value, followed by a table that labels each id. Names that match a summary entry get a
 * fixed real name, and others a user-defined prefix.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_docattr.h"

#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdasn1.h"

namespace kvdlib {

namespace {

constexpr int kTypeInteger = 2;
constexpr int kTypeText = 4;
// Treated like kTypeInteger in add() and encode(), but the type attribute keeps the number that
// was given.
constexpr int kTypeInteger2 = 1000000;
constexpr int kTypeInteger3 = 2000000;
// An attribute without a value: add() ignores the value pointer, which may then be null.
constexpr int kTypeEmpty = 3000000;

struct Summary {
    const char* name;
    const char* realName;
};

constexpr Summary kSummaries[] = {{"%Title", "%doc_att_title"},
                                  {"%Subject", "%doc_att_subject"},
                                  {"%Author", "%doc_att_author"},
                                  {"%Keywords", "%doc_att_keywords"},
                                  {"%Comments", "%doc_att_comments"}};

// Whether the wide name is the ASCII text, up to both terminators.
bool equalsAscii(const short* w, const char* s) {
    // A shorter wide name differs at its own terminator, so the loop reads nothing behind it; a
    // longer one such as %Titles fails the last check.
    int i = 0;
    for (; s[i] != '\0'; ++i) {
        if (w[i] != static_cast<short>(static_cast<unsigned char>(s[i]))) return false;
    }
    return w[i] == 0;
}

// Writes no terminator and returns the next free index; the caller must have zeroed the array.
int appendAscii(short* out, int at, const char* s) {
    for (; *s != '\0'; ++s) out[at++] = static_cast<short>(static_cast<unsigned char>(*s));
    return at;
}

const Summary* summaryOf(const short* name) {
    for (const Summary& s : kSummaries) {
        if (equalsAscii(name, s.name)) return &s;
    }
    return nullptr;
}

bool integerType(int type) {
    return type == kTypeInteger || type == kTypeInteger2 || type == kTypeInteger3;
}

const std::uint16_t* units(const short* w) { return reinterpret_cast<const std::uint16_t*>(w); }

}  // namespace

bool isSummaryAtt(const short* name) { return name != nullptr && summaryOf(name) != nullptr; }

// out must hold kAttFullNameUnits units and is zeroed in full, which also ends the name. Pages
// becomes %doc_att_usrdef_Pages, and %Title becomes %doc_att_title. name must not be null.
void MakeRealAttName(short* out, const short* name) {
    std::memset(out, 0, sizeof(short) * kAttFullNameUnits);
    if (const Summary* s = summaryOf(name)) {
        appendAscii(out, 0, s->realName);
        return;
    }
    int at = appendAscii(out, 0, "%doc_att_usrdef_");
    for (int i = 0; i < KvdDocAttributes::kNameUnits && name[i] != 0; ++i) out[at++] = name[i];
}

// Names that agree in all n units count as the same, even without a terminator among them.
bool isSameWString(const short* a, const short* b, int n) {
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

// Both bytes must be zero to end the text, since a plain letter already has one zero byte. Input
// that fills all of out leaves no terminator, so callers add their own.
void copyUCS2Str(char* out, const char* in, int bytes) {
    std::memset(out, 0, static_cast<std::size_t>(bytes));
    for (int i = 0; i + 1 < bytes; i += 2) {
        if (in[i] == 0 && in[i + 1] == 0) return;
        out[i] = in[i];
        out[i + 1] = in[i + 1];
    }
}

bool KvdDocAttributes::hasSameName(const short* name) const {
    for (int i = 0; i < count_; ++i) {
        if (isSameWString(names_[i], name, kNameUnits)) return true;
    }
    return false;
}

bool KvdDocAttributes::hasString() const {
    for (int i = 0; i < count_; ++i) {
        if (types_[i] == kTypeText) return true;
    }
    return false;
}

int KvdDocAttributes::add(int type, const char* name, const char* value) {
    if (name == nullptr || count_ >= kMaxAttributes) return -1;
    if (!integerType(type) && type != kTypeText && type != kTypeEmpty) return -1;
    if (type != kTypeEmpty && value == nullptr) return -1;
    // The slot is filled before the name is accepted. A refusal leaves count_ alone, so the next
    // add() overwrites it. Names are compared after the cut to kNameUnits, so longer ones that
    // differ only later are duplicates.
    short* slot = names_[count_];
    copyUCS2Str(reinterpret_cast<char*>(slot), name, kNameUnits * 2);
    slot[kNameUnits] = 0;
    if (hasSameName(slot) || (isSummaryAtt(slot) && type != kTypeText)) return -1;
    if (integerType(type)) {
        // The value arrives as raw bytes in the machine's order and need not be aligned for an
        // integer.
        std::memcpy(&integers_[count_], value, sizeof integers_[count_]);
    } else if (type == kTypeText) {
        copyUCS2Str(values_[count_], value, kValueBytes);
        values_[count_][kValueBytes - 2] = values_[count_][kValueBytes - 1] = 0;
    }
    types_[count_] = type;
    ++count_;
    return 0;
}

long KvdDocAttributes::encode(KvdAsn1& asn) const {
    if (count_ == 0) return 0;
    long n = hasString() ? asn.encodeIntAttr(68, 0) : 0;
    n += asn.encodeIntAttr(2001, count_);
    short fullName[kAttFullNameUnits];
    for (int i = 0; i < count_; ++i) {
        // Index 0 uses 2002 to 2004, and index 99 uses 2299 to 2301.
        const unsigned base = 2002 + 3 * static_cast<unsigned>(i);
        MakeRealAttName(fullName, names_[i]);
        n += asn.encodeWStringAttr(base, units(fullName));
        n += asn.encodeIntAttr(base + 1, types_[i]);
        if (integerType(types_[i])) {
            n += asn.encodeIntAttr(base + 2, integers_[i]);
        } else if (types_[i] == kTypeText) {
            n +=
                asn.encodeWStringAttr(base + 2, reinterpret_cast<const std::uint16_t*>(values_[i]));
        } else {
            n += asn.encodeStringAttr(base + 2, "");
        }
    }
    // The table header needs the length of the table, so a first pass over an encoder without an
    // area only measures it. Both passes must produce the same entries.
    KvdAsn1 counter;
    const long table = encodeTable(counter);
    return n + asn.encodeAttrTableHeader(table) + encodeTable(asn);
}

long KvdDocAttributes::encodeTable(KvdAsn1& asn) const {
    long n = asn.encodeAttrTableEntry(2001, 2, "%doc_att_Count");
    char label[32];
    for (int i = 0; i < count_; ++i) {
        const int id = 2002 + 3 * i;
        const int number = i + 1;
        std::snprintf(label, sizeof label, "%%doc_att_N_%x(w", number);
        n += asn.encodeAttrTableEntry(id, 4, label);
        std::snprintf(label, sizeof label, "%%doc_att_T_%x", number);
        n += asn.encodeAttrTableEntry(id + 1, 2, label);
        const bool text = types_[i] == kTypeText;
        // Only text values carry the (w suffix. An empty attribute is labelled without it, yet its
        // entry has type 4 like a text.
        std::snprintf(label, sizeof label, text ? "%%doc_att_V_%x(w" : "%%doc_att_V_%x", number);
        const bool textEntry = text || types_[i] == kTypeEmpty;
        n += asn.encodeAttrTableEntry(id + 2, textEntry ? 4 : 2, label);
    }
    return n;
}

}  // namespace kvdlib
