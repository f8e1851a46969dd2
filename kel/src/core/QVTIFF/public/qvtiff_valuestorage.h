/*
 * Adapts a plain byte storage to typed values in one byte order. Positioning and raw bytes are
 * forwarded to the wrapped storage, so the adapter has no position of its own: a seek or read on
 * either moves both. The order lives only in the four classes at the end, which leaves callers
 * with one set of typed calls for little-endian and big-endian files.
 */
#pragma once

#include "kel/src/core/QVTIFF/public/qvtiff_rational.h"
#include "kel/src/core/QVTIFF/public/qvtiff_storage.h"

// Typed input in one byte order over a plain storage, which it borrows for one operation.
class QVTIFF_ValueInputStorage : public QVTIFF_InputStorage {
public:
    // Keeps a reference and not a copy, so the storage must outlive the adapter.
    explicit QVTIFF_ValueInputStorage(QVTIFF_InputStorage& storage)
        : QVTIFF_InputStorage(nullptr), storage_(storage) {}

    long long seek(long long position) override { return storage_.seek(position); }
    long long tell() const override { return storage_.tell(); }
    bool is_opened() const override { return storage_.is_opened(); }
    void close() override { storage_.close(); }
    // Bytes arrive in file order here. Multi-byte elements need the three-argument read, which
    // takes the element size.
    unsigned long read(void* buffer, unsigned long size) override {
        return storage_.read(buffer, size);
    }
    // The rational overloads of get below would hide the inherited byte versions, so both are
    // declared again here.
    bool get(unsigned char& byte) override { return storage_.get(byte); }
    bool get(char& byte) override { return storage_.get(byte); }

    // count elements of size bytes each, brought to host order; returns the bytes read.
    virtual unsigned long read(void* buffer, unsigned long count, unsigned long size) = 0;
    // The byte-order classes don't override the rational versions, so one body has to serve both
    // orders.
    virtual bool get(QVTIFF_Rational_T<unsigned int>& value);
    virtual bool get(QVTIFF_Rational_T<int>& value);
    // A failed get leaves the output unchanged.
    virtual bool get_uint32(unsigned int& value) = 0;
    virtual bool get_uint16(unsigned short& value) = 0;
    virtual bool get_double(double& value) = 0;

private:
    QVTIFF_InputStorage& storage_;
};

// Has no block write that knows the element size: write() passes bytes on as they are, so numbers
// have to go through the put functions to land in file order.
class QVTIFF_ValueOutputStorage : public QVTIFF_OutputStorage {
public:
    explicit QVTIFF_ValueOutputStorage(QVTIFF_OutputStorage& storage)
        : QVTIFF_OutputStorage(nullptr), storage_(storage) {}

    long long seek(long long position) override { return storage_.seek(position); }
    long long tell() const override { return storage_.tell(); }
    bool is_opened() const override { return storage_.is_opened(); }
    // Closes the borrowed storage itself, not just the adapter.
    void close() override { storage_.close(); }
    unsigned long write(const void* data, unsigned long size) override {
        return storage_.write(data, size);
    }
    bool put(unsigned char byte) override { return storage_.put(byte); }
    bool put(char byte) override { return storage_.put(byte); }

    virtual bool put(QVTIFF_Rational_T<unsigned int> value);
    virtual bool put(QVTIFF_Rational_T<int> value);
    virtual bool put_uint32(unsigned int value) = 0;
    virtual bool put_uint16(unsigned short value) = 0;
    virtual bool put_double(double value) = 0;

private:
    QVTIFF_OutputStorage& storage_;
};

class QVTIFF_LittleEndianValueInputStorage : public QVTIFF_ValueInputStorage {
public:
    using QVTIFF_ValueInputStorage::QVTIFF_ValueInputStorage;
    using QVTIFF_ValueInputStorage::read;

    // Overriding this overload would hide the two-argument read; the using declaration above keeps
    // it callable.
    unsigned long read(void* buffer, unsigned long count, unsigned long size) override;
    // The bytes 01 02 03 04 give 0x04030201.
    bool get_uint32(unsigned int& value) override;
    bool get_uint16(unsigned short& value) override;
    bool get_double(double& value) override;
};

class QVTIFF_BigEndianValueInputStorage : public QVTIFF_ValueInputStorage {
public:
    using QVTIFF_ValueInputStorage::QVTIFF_ValueInputStorage;
    using QVTIFF_ValueInputStorage::read;

    unsigned long read(void* buffer, unsigned long count, unsigned long size) override;
    // The bytes 01 02 03 04 give 0x01020304.
    bool get_uint32(unsigned int& value) override;
    bool get_uint16(unsigned short& value) override;
    bool get_double(double& value) override;
};

class QVTIFF_LittleEndianValueOutputStorage : public QVTIFF_ValueOutputStorage {
public:
    using QVTIFF_ValueOutputStorage::QVTIFF_ValueOutputStorage;

    bool put_uint32(unsigned int value) override;
    bool put_uint16(unsigned short value) override;
    // -1.5 has the bits 0xBFF8000000000000 and goes out as 00 00 00 00 00 00 F8 BF.
    bool put_double(double value) override;
};

class QVTIFF_BigEndianValueOutputStorage : public QVTIFF_ValueOutputStorage {
public:
    using QVTIFF_ValueOutputStorage::QVTIFF_ValueOutputStorage;

    bool put_uint32(unsigned int value) override;
    bool put_uint16(unsigned short value) override;
    // -1.5 goes out as BF F8 followed by six zero bytes.
    bool put_double(double value) override;
};
