#pragma once

#include "kel/src/core/QVTIFF/public/qvtiff_base.h"
#include "kel/src/core/QVTIFF/public/qvtiff_rational.h"
#include "kel/src/core/QVTIFF/public/qvtiff_valuestorage.h"

// One directory entry: tag number, field type, count and the values, held in host order.
class QVTIFF_Tag : public QVTIFF_Base {
public:
    QVTIFF_Tag(QVTIFF_Allocator* allocator, unsigned short tag, unsigned short type)
        : QVTIFF_Base(allocator), tag_(tag), type_(type) {}

    // Ends a tag made by the factory, giving its memory back to the allocator it was made from.
    virtual void destroy();
    virtual bool value_is_offset() const;
    // Element size in bytes.
    virtual unsigned int value_size() const = 0;
    // value_size() x count() in 32 bits; wraps for absurd counts.
    virtual unsigned int value_total_size() const;

    // Convert the first min(n, count()) values into out; return that number.
    virtual unsigned int get_values(unsigned char* out, unsigned int n) const = 0;
    // Replace the values with n converted ones; return n, or 0 when memory failed.
    virtual unsigned int set_values(const unsigned char* in, unsigned int n) = 0;
    virtual unsigned int get_values(char* out, unsigned int n) const = 0;
    virtual unsigned int set_values(const char* in, unsigned int n) = 0;
    virtual unsigned int get_values(unsigned short* out, unsigned int n) const = 0;
    virtual unsigned int set_values(const unsigned short* in, unsigned int n) = 0;
    virtual unsigned int get_values(short* out, unsigned int n) const = 0;
    virtual unsigned int set_values(const short* in, unsigned int n) = 0;
    virtual unsigned int get_values(unsigned int* out, unsigned int n) const = 0;
    virtual unsigned int set_values(const unsigned int* in, unsigned int n) = 0;
    virtual unsigned int get_values(int* out, unsigned int n) const = 0;
    virtual unsigned int set_values(const int* in, unsigned int n) = 0;
    virtual unsigned int get_values(double* out, unsigned int n) const = 0;
    virtual unsigned int set_values(const double* in, unsigned int n) = 0;
    virtual unsigned int get_values(QVTIFF_Rational_T<unsigned int>* out, unsigned int n) const = 0;
    virtual unsigned int set_values(const QVTIFF_Rational_T<unsigned int>* in, unsigned int n) = 0;
    virtual unsigned int get_values(QVTIFF_Rational_T<int>* out, unsigned int n) const = 0;
    virtual unsigned int set_values(const QVTIFF_Rational_T<int>* in, unsigned int n) = 0;

    // The rest of an entry whose tag number and type were consumed.
    virtual QVTIFF_Status read(QVTIFF_ValueInputStorage& storage) = 0;
    // The whole 12-byte entry, with a zero value field.
    virtual QVTIFF_Status write(QVTIFF_ValueOutputStorage& storage) = 0;
    virtual QVTIFF_Status read_values(QVTIFF_ValueInputStorage& storage) = 0;
    virtual QVTIFF_Status write_values(QVTIFF_ValueOutputStorage& storage) = 0;

    unsigned short tag() const { return tag_; }
    unsigned short type() const { return type_; }
    unsigned int count() const { return count_; }
    const void* values_address() const { return values_; }
    unsigned int entry_offset() const { return entry_offset_; }
    // File offset of out-of-line values, as read or written.
    unsigned int values_offset() const;

protected:
    void set_values_offset(unsigned int offset);

    // Holds up to 4 bytes of values, or the file offset of longer ones.
    alignas(4) unsigned char inline_area_[4] = {};
    void* values_ = nullptr;
    unsigned int count_ = 0;
    unsigned int entry_offset_ = 0;

private:
    unsigned short tag_;
    unsigned short type_;
};

// Entry input and output and the values block, common to every typed tag.
class QVTIFF_TagInternal : public QVTIFF_Tag {
public:
    using QVTIFF_Tag::QVTIFF_Tag;
    ~QVTIFF_TagInternal() override;

    QVTIFF_Status read(QVTIFF_ValueInputStorage& storage) override;
    QVTIFF_Status write(QVTIFF_ValueOutputStorage& storage) override;

    // Sets the count and points the values at the inline area or at a fresh block.
    bool assign_values_address(unsigned int count);
    void release_values_address();

protected:
    // Checks the values against the storage, takes their memory and leaves the storage at
    // their first byte.
    QVTIFF_Status begin_values_read(QVTIFF_ValueInputStorage& storage);
    // Leaves the storage where the elements go; resume is where writing goes on afterwards,
    // or -1 when that is right after the elements.
    QVTIFF_Status begin_values_write(QVTIFF_ValueOutputStorage& storage, long long& resume);
    QVTIFF_Status end_values_write(QVTIFF_ValueOutputStorage& storage, long long resume);
};
