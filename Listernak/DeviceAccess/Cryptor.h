// Ciphers that read their input from a data provider and write their output to a data
// consumer, so one cipher object works over memory, files or streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

class Cryptor {
public:
    class DataProvider {
    public:
        virtual ~DataProvider() = default;
        // Fills buffer with up to size bytes and answers how many; -1 when no data remains.
        virtual long GetData(std::uint8_t* buffer, std::size_t size) = 0;
    };
    class DataConsumer {
    public:
        virtual ~DataConsumer() = default;
        virtual void SetData(const std::uint8_t* data, std::size_t size) = 0;
    };

    class bad_key : public std::invalid_argument {
    public:
        bad_key() : std::invalid_argument("cryptor : bad key") {}
    };
    class weak_key : public std::invalid_argument {
    public:
        weak_key() : std::invalid_argument("cryptor : weak key") {}
    };

    virtual ~Cryptor() = default;
    // Runs the cipher over everything the provider gives.
    virtual void Encrypt(DataConsumer& consumer, DataProvider& provider, bool encrypt) = 0;
};

// An RSA operation failed; keeps libcrypto's error code.
class openssl_error : public std::runtime_error {
public:
    openssl_error();
    unsigned long code() const { return code_; }

private:
    unsigned long code_;
};

// A memory range read as the provider: min(n, remaining) bytes a call, -1 once it is used up.
class CrypterDataProvider final : public Cryptor::DataProvider {
public:
    CrypterDataProvider(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}
    long GetData(std::uint8_t* buffer, std::size_t size) override;

private:
    const std::uint8_t* data_;
    std::size_t left_;
};

// A memory range written as the consumer: output past its end is dropped.
class CrypterDataConsumer final : public Cryptor::DataConsumer {
public:
    CrypterDataConsumer(std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}
    void SetData(const std::uint8_t* data, std::size_t size) override;

private:
    std::uint8_t* data_;
    std::size_t left_;
};
