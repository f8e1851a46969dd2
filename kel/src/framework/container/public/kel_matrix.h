#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_utility.h"

namespace kel {

// A rows x columns matrix in the manager's memory, row-major. Reads outside the matrix (or of
// a matrix without storage) give 0; writes outside are ignored.
template <class T>
class KEL_Matrix : public KEL_Utility {
public:
    explicit KEL_Matrix(KEL_Manager& manager) : KEL_Utility(manager) {}
    // A zero matrix; without storage (0 x 0) when the memory cannot be had.
    KEL_Matrix(KEL_Manager& manager, std::uint32_t rows, std::uint32_t columns)
        : KEL_Utility(manager) {
        reshape(rows, columns);
    }
    KEL_Matrix(const KEL_Matrix&) = delete;
    KEL_Matrix& operator=(const KEL_Matrix&) = delete;
    ~KEL_Matrix() override { manager().deallocate(elements_); }

    // rows x columns zeros; storage is renewed only when the element count changes. False
    // (and 0 x 0) when the memory cannot be had.
    bool reshape(std::uint32_t rows, std::uint32_t columns) {
        const std::uint64_t count = std::uint64_t{rows} * columns;
        if (elements_ == nullptr || count != std::uint64_t{rows_} * columns_) {
            manager().deallocate(elements_);
            elements_ = count == 0 ? nullptr
                                   : static_cast<T*>(manager().allocate(
                                         static_cast<unsigned long>(count * sizeof(T))));
            if (elements_ == nullptr) {
                rows_ = columns_ = 0;
                return count == 0;
            }
        }
        rows_ = rows;
        columns_ = columns;
        for (std::uint64_t k = 0; k < count; ++k) {
            ::new (elements_ + k) T();
        }
        return true;
    }

    std::uint32_t rows() const { return rows_; }
    std::uint32_t columns() const { return columns_; }
    bool has_storage() const { return elements_ != nullptr; }

    T operator()(std::uint32_t i, std::uint32_t j) const {
        return inside(i, j) ? elements_[std::uint64_t{i} * columns_ + j] : T();
    }
    void set(std::uint32_t i, std::uint32_t j, const T& value) {
        if (inside(i, j)) {
            elements_[std::uint64_t{i} * columns_ + j] = value;
        }
    }

private:
    bool inside(std::uint32_t i, std::uint32_t j) const {
        return elements_ != nullptr && i < rows_ && j < columns_;
    }

    std::uint32_t rows_ = 0;
    std::uint32_t columns_ = 0;
    T* elements_ = nullptr;
};

}  // namespace kel
