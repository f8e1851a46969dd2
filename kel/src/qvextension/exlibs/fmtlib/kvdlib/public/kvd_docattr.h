#pragma once

#include <cstdint>

namespace kvdlib {

class KvdAsn1;

// Units of a full attribute name: "%doc_att_usrdef_" and a 256-unit name, then a zero unit.
constexpr int kAttFullNameUnits = 273;

// True for "%Title", "%Subject", "%Author", "%Keywords" and "%Comments".
bool isSummaryAtt(const short* name);
// out (kAttFullNameUnits units) receives the name the tree records for an attribute name.
void MakeRealAttName(short* out, const short* name);
// Equal within n code units, or up to a terminator both share.
bool isSameWString(const short* a, const short* b, int n);
// Zeroes bytes of out, then copies 2-byte units of in until a zero unit or bytes are copied.
void copyUCS2Str(char* out, const char* in, int bytes);

// The document's own attributes (at most 100): integer, text and empty-text values under
// UTF-16 names, written into the document storage of the tree.
class KvdDocAttributes {
public:
    static constexpr int kMaxAttributes = 100;
    static constexpr int kNameUnits = 256;
    static constexpr int kValueBytes = 2050;

    void clear() { count_ = 0; }
    // name and value are UTF-16 in host byte order; 0, or -1 for a refused attribute.
    int add(int type, const char* name, const char* value);
    bool hasSameName(const short* name) const;
    bool hasString() const;
    int count() const { return count_; }
    // The attributes and their table; nothing when there are none.
    long encode(KvdAsn1& asn) const;

private:
    long encodeTable(KvdAsn1& asn) const;

    int count_ = 0;
    int types_[kMaxAttributes] = {};
    short names_[kMaxAttributes][kNameUnits + 1] = {};
    std::uint32_t integers_[kMaxAttributes] = {};
    char values_[kMaxAttributes][kValueBytes] = {};
};

}  // namespace kvdlib
