/*
 * Hands out input and output storages over byte arrays it keeps itself, and destroys the storages
 * in its destructor, whose body runs while the arrays still exist.
 */
#include "kel/src/core/tiff/testing/kel_tiff_bytestorages.h"

#include <stdexcept>

namespace kel::testing {

ByteStorages::~ByteStorages() {
    for (KEL_Object* storage : storages_) storage->destroy();
}

KEL_ByteArrayInputStorage* ByteStorages::input(std::vector<std::uint8_t> bytes) {
    arrays_.push_back(std::move(bytes));
    // A std::list does not move its elements as it grows, so the data pointer given to the storage
    // and the address kept in outputs_ stay valid.
    auto& held = arrays_.back();
    auto* storage = KEL_ByteArrayInputStorage::create(manager_, held.data(),
                                                      static_cast<long long>(held.size()));
    if (storage != nullptr) storages_.push_back(storage);
    return storage;
}

KEL_ByteArrayOutputStorage* ByteStorages::output(std::size_t capacity) {
    arrays_.emplace_back(capacity, 0);
    auto& held = arrays_.back();
    auto* storage = KEL_ByteArrayOutputStorage::create(manager_, held.data(),
                                                       static_cast<long long>(held.size()));
    if (storage != nullptr) {
        storages_.push_back(storage);
        outputs_[storage] = &held;
    }
    return storage;
}

const std::vector<std::uint8_t>& ByteStorages::written(
    const KEL_ByteArrayOutputStorage* storage) const {
    const auto found = outputs_.find(storage);
    // Input storages are not in this map, so asking for one throws too.
    if (found == outputs_.end()) throw std::invalid_argument("not an output of this holder");
    return *found->second;
}

}  // namespace kel::testing
