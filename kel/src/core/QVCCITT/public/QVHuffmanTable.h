#pragma once

#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVCCITTBase.h"

struct QVHuffmanCode {
    QVHuffmanCode(std::uint32_t code, std::uint32_t length, std::int32_t value)
        : code(code), length(length), value(value) {}

    std::uint32_t code;  // right-aligned
    std::uint32_t length;
    std::int32_t value;
};

// A list of codes with an index from each non-negative value to its code. Negative values mark
// special codes (EOL in the run tables) and are not indexed.
class QVHuffmanTable : public QVCCITTBase {
public:
    using CodeList = QVCCITTVector<QVHuffmanCode>;

    explicit QVHuffmanTable(QVCCITTAllocator* allocator);
    // Canonical codes: length_counts[i] values of length i + 1, taken from length_values[i].
    QVHuffmanTable(const QVCCITTVector<std::uint8_t>& length_counts,
                   const QVCCITTVector<QVCCITTVector<std::uint8_t>>& length_values,
                   QVCCITTAllocator* allocator);
    // Shares the code list.
    QVHuffmanTable(const QVHuffmanTable& other);
    QVHuffmanTable& operator=(const QVHuffmanTable&) = delete;

    void add(std::int32_t value, std::uint32_t code, std::uint32_t length);

    QVCCITTSmartPointer<CodeList> codes;
    std::int32_t code_count = 0;
    std::int32_t index_size = 0;
    QVCCITTVector<std::uint8_t> length_counts;
    QVCCITTVector<QVCCITTVector<std::uint8_t>> length_values;
    QVCCITTVector<std::uint32_t> value_index;

private:
    void create_code_list();
};

// The run and mode codes of ITU-T T.4. Run tables: terminating codes 0..63 at positions 0..63,
// make-up codes 64..1728 at 64..90, extended make-up codes 1792..2560 at 91..103, EOL (value
// -1000) at 104. Mode table: values -3..3 (vertical, at value + 3), 4 horizontal, 5 pass.
class QVMHWhiteTable : public QVHuffmanTable {
public:
    explicit QVMHWhiteTable(QVCCITTAllocator* allocator);
};

class QVMHBlackTable : public QVHuffmanTable {
public:
    explicit QVMHBlackTable(QVCCITTAllocator* allocator);
};

class QVMRModeTable : public QVHuffmanTable {
public:
    explicit QVMRModeTable(QVCCITTAllocator* allocator);
};

inline constexpr std::int32_t qvccitt_eol_value = -1000;
inline constexpr std::int32_t qvccitt_horizontal_value = 4;
inline constexpr std::int32_t qvccitt_pass_value = 5;

// Factories: one table in memory of the allocator, or null.
class QVCCITTTables : public QVCCITTBase {
public:
    static QVHuffmanTable* mh_white_table(QVCCITTAllocator* allocator);
    static QVHuffmanTable* mh_black_table(QVCCITTAllocator* allocator);
    static QVHuffmanTable* mr_mode_table(QVCCITTAllocator* allocator);
};
