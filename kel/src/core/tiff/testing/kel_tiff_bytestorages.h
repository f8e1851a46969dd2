#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/io/public/kel_bytearrayoutputstorage.h"

namespace kel::testing {

// Test only: library storages over byte arrays that live as long as this object.
class ByteStorages {
public:
    explicit ByteStorages(KEL_Manager& manager) : manager_(manager) {}
    ~ByteStorages();
    ByteStorages(const ByteStorages&) = delete;
    ByteStorages& operator=(const ByteStorages&) = delete;

    KEL_ByteArrayInputStorage* input(std::vector<std::uint8_t> bytes);
    // Writes into a zeroed array of capacity bytes, read back with written().
    KEL_ByteArrayOutputStorage* output(std::size_t capacity);
    const std::vector<std::uint8_t>& written(const KEL_ByteArrayOutputStorage* storage) const;

private:
    KEL_Manager& manager_;
    std::list<std::vector<std::uint8_t>> arrays_;
    std::vector<KEL_Object*> storages_;
    std::map<const KEL_Object*, const std::vector<std::uint8_t>*> outputs_;
};

}  // namespace kel::testing
