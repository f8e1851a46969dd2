// A new record of a kind with a number and a name, for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

template <class T>
std::shared_ptr<T> mrvNamedRecord(std::int32_t number, const char* name = "") {
    auto record = T::create();
    record->setNumber(number);
    record->setName(std::string(name));
    return record;
}
