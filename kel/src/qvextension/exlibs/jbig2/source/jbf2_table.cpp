/*
 * Builds and decodes the prefix-code tables that turn bits into integers, symbol numbers or an
 * out-of-band mark. Lines come from the standard lists, a table in the stream or a list of symbol
 * code lengths, and finish() then gives them codes, orders them and indexes them by length.
 * jbf2_table_decode depends on that order and index. Fixed-length symbol codes skip all this and
 * store no lines. Standard tables are shared and static, and the type field keeps the functions
 * that change or free a table away from them.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_table.h"

#include <cstring>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_table_build.h"

// low does more than describe the range: decoding subtracts the offset for a line that starts
// below it, and adds it otherwise.
struct JBF2Table {
    JBF2Error* owner;
    std::int32_t type;
    std::int32_t low;
    std::int32_t high;
    std::uint32_t count;
    std::uint32_t capacity;
    JBF2TableLine* lines;
    // Non-zero for fixed-length symbol codes: line j is implied (code j, value j), none stored.
    std::uint32_t fixed_length;
    // The first line of each prefix length (lines are ordered by it): the codes of one length
    // are consecutive, so a code is found by one subtraction per length.
    std::uint32_t starts[jbf2_table_max_prefix + 2];
};

namespace {

constexpr std::uint32_t first_capacity = 32;
constexpr std::uint32_t run_codes = 35;

bool reserve(JBF2Table* table, std::uint32_t n) {
    if (n <= table->capacity) {
        return true;
    }
    // Tested before the doubling, so the limit bounds the loop as well. From a capacity of 32, a
    // need of 100 lines gives 128.
    if (n > jbf2_max_stream_count) {
        jbf2_error_set(table->owner, JBF2_ERROR_OUT_OF_MEMORY);
        return false;
    }
    std::uint32_t capacity = table->capacity == 0 ? first_capacity : table->capacity;
    while (capacity < n) {
        capacity *= 2;
    }
    auto* lines = static_cast<JBF2TableLine*>(jbf2_realloc0(table->owner, table->lines,
                                                            sizeof(JBF2TableLine) * table->capacity,
                                                            sizeof(JBF2TableLine) * capacity));
    if (lines == nullptr) {
        return false;
    }
    // Lines and capacity change together, and only once the memory is there.
    table->lines = lines;
    table->capacity = capacity;
    return true;
}

// Needs the lines ordered by prefix length. Lengths 1, 2, 3, 3 give starts 0, 1, 2 for lengths 1
// to 3 and 4 from there on, so length 3 has 4 - 2 = 2 lines. The entry past the longest prefix
// closes the last range.
void index_lengths(JBF2Table* table) {
    std::uint32_t line = 0;
    for (std::uint32_t length = 0; length <= jbf2_table_max_prefix + 1; ++length) {
        while (line < table->count && table->lines[line].prefix_length < length) {
            ++line;
        }
        table->starts[length] = line;
    }
}

// Keeps the line memory and its capacity for the next build.
void clear(JBF2Table* table) {
    table->count = 0;
    table->fixed_length = 0;
    table->low = table->high = 0;
}

bool append(JBF2Table* table, const JBF2TableLine& line) {
    if (!reserve(table, table->count + 1)) {
        return false;
    }
    table->lines[table->count++] = line;
    return true;
}

// Drops lines without prefix, gives the others their canonical codes and orders them.
void finish(JBF2Table* table) {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < table->count; ++i) {
        if (table->lines[i].prefix_length != 0) {
            // Kept lines move down in place and keep their order; kept never passes i, so no
            // unread line is overwritten.
            table->lines[kept++] = table->lines[i];
        }
    }
    table->count = kept;
    // Lengths 1, 2, 3, 3 get the codes 0, 10, 110 and 111.
    if (!jbf2_table_assign_codes(table->lines, table->count) ||
        !jbf2_table_sort_lines(table->owner, table->lines, table->count)) {
        jbf2_error_set(table->owner, JBF2_ERROR_BAD_TABLE);
        // With no lines the index is all zero, and each later decode reports a bad table without
        // reading a bit.
        table->count = 0;
    }
    index_lengths(table);
}

// The run-code table of a symbol-ID table: 35 four-bit prefix lengths.
void read_run_table(JBF2Table* runs, JBF2Io* io) {
    for (std::uint32_t i = 0; i < run_codes; ++i) {
        const auto length = static_cast<std::uint8_t>(jbf2_io_read_bits(io, 4));
        // The places of a line are its lowest value, the code that finish() fills in, prefix
        // length, range length and the out-of-band flag.
        append(runs, {static_cast<std::int32_t>(i), 0, length, 0, 0});
    }
    finish(runs);
}

// The symbols' code lengths, read with the run-code table; false after an error.
bool read_code_lengths(const JBF2Table* runs, std::uint8_t* lengths, std::uint32_t count,
                       JBF2Io* io, JBF2Error* owner) {
    std::uint32_t i = 0;
    std::uint8_t previous = 0;
    while (i < count && jbf2_error_get(owner) == 0) {
        const std::int32_t code = jbf2_table_decode(runs, owner, nullptr, io);
        std::uint32_t repeat = 1;
        std::uint8_t length = 0;
        if (code < 32) {
            // Codes below 32 are a length themselves. Code 32 repeats the previous length 3 to 6
            // times, 33 gives 3 to 10 zeros and 34 gives 11 to 138.
            length = static_cast<std::uint8_t>(code);
        } else if (code == 32) {
            repeat = 3 + jbf2_io_read_bits(io, 2);
            length = previous;
        } else if (code == 33) {
            repeat = 3 + jbf2_io_read_bits(io, 3);
        } else {
            repeat = 11 + jbf2_io_read_bits(io, 7);
        }
        // A repeat that runs past the last symbol is cut off, which keeps the writes inside
        // lengths.
        for (; repeat > 0 && i < count; --repeat) {
            lengths[i++] = length;
        }
        // After a run of zeros a repeat code repeats zero. Length 3 followed by code 32 with extra
        // bits 1 gives five symbols of length 3.
        previous = length;
    }
    return jbf2_error_get(owner) == 0;
}

}  // namespace

JBF2Table* jbf2_table_new(JBF2Error* owner) noexcept {
    auto* table = static_cast<JBF2Table*>(jbf2_malloc0(owner, sizeof(JBF2Table)));
    if (table != nullptr) {
        table->owner = owner;
        table->type = jbf2_table_built;
    }
    return table;
}

void jbf2_table_free(JBF2Table* table) noexcept {
    // Standard tables lie in static storage, so a call on one does nothing.
    if (table != nullptr && table->type == jbf2_table_built) {
        jbf2_free(table->lines);
        jbf2_free(table);
    }
}

void jbf2_table_resize(JBF2Table* table, std::uint32_t n) noexcept {
    if (table == nullptr || table->type != jbf2_table_built || !reserve(table, n)) {
        return;
    }
    if (n > table->count) {
        // Added lines are zero, which means no prefix until they are filled in.
        std::memset(table->lines + table->count, 0, sizeof(JBF2TableLine) * (n - table->count));
    }
    table->count = n;
    table->fixed_length = 0;
    index_lengths(table);
}

std::int32_t jbf2_table_decode(const JBF2Table* table, JBF2Error* owner, bool* oob,
                               JBF2Io* io) noexcept {
    if (oob != nullptr) {
        *oob = false;
    }
    if (table == nullptr) {
        jbf2_error_set(owner, JBF2_ERROR_BAD_TABLE);
        return 0;
    }
    if (table->fixed_length != 0) {
        // The bits are the value, with no check against count: 5 symbols have 3-bit codes, so 5 to
        // 7 can come out and the caller must handle them.
        return static_cast<std::int32_t>(jbf2_io_read_bits(io, table->fixed_length));
    }
    std::uint64_t code = 0;
    std::uint32_t length = 0;
    for (std::uint32_t l = 1; l <= jbf2_table_max_prefix; ++l) {
        const std::uint32_t first = table->starts[l];
        const std::uint32_t lines = table->starts[l + 1] - first;
        // Lengths without codes read nothing; their bits are fetched together at the next length
        // in use.
        if (lines == 0) {
            continue;
        }
        code = (code << (l - length)) | jbf2_io_read_bits(io, l - length);
        length = l;
        // For codes 0, 10, 110, 111 and input 110, length 1 gives offset 1 - 0 and length 2 gives
        // 3 - 2, both outside their single line; length 3 gives 6 - 6 = 0, a match. A code below
        // the first one wraps to a huge offset and is passed over too.
        const std::uint64_t offset = code - table->lines[first].code;
        if (offset >= lines) {
            continue;
        }
        const JBF2TableLine& line = table->lines[first + offset];
        if (line.oob != 0) {
            if (oob != nullptr) {
                *oob = true;
            }
            return 0;
        }
        const std::uint32_t value = jbf2_io_read_bits(io, line.range_length);
        const auto low = static_cast<std::uint32_t>(line.range_low);
        // 32-bit wrap-around, as the standard's integers.
        return static_cast<std::int32_t>(line.range_low < table->low ? low - value : low + value);
    }
    jbf2_error_set(owner, JBF2_ERROR_BAD_TABLE);
    return 0;
}

void jbf2_table_read_user_defined(JBF2Table* table, JBF2Io* io) noexcept {
    if (table == nullptr || table->type != jbf2_table_built) {
        return;
    }
    clear(table);
    const std::uint32_t flags = jbf2_io_read_bits(io, 8);
    // Flags 0x42 mean 2-bit prefix lengths, 5-bit range lengths and no out-of-band line.
    const std::uint32_t prefix_bits = ((flags >> 1) & 7) + 1;
    const std::uint32_t range_bits = ((flags >> 4) & 7) + 1;
    table->low = static_cast<std::int32_t>(jbf2_io_read_bits(io, 32));
    table->high = static_cast<std::int32_t>(jbf2_io_read_bits(io, 32));
    // 64 bits let the sum pass a high near the 32-bit limit without overflow.
    std::int64_t current = table->low;
    while (current < table->high && jbf2_error_get(table->owner) == 0) {
        const auto prefix = static_cast<std::uint8_t>(jbf2_io_read_bits(io, prefix_bits));
        const auto range = static_cast<std::uint8_t>(jbf2_io_read_bits(io, range_bits));
        if (!append(table, {static_cast<std::int32_t>(current), 0, prefix, range, 0})) {
            return;
        }
        // A range length can be as large as 255, too far to shift; 40 already carries any 32-bit
        // start past high. From low 0 to high 20, ranges 3, 3 and 2 give lines at 0, 8 and 16.
        current += std::int64_t{1} << (range < 40 ? range : 40);
    }
    // Both lengths stand in the stream ahead of the optional out-of-band length. A length of 0
    // means finish() drops the line.
    const auto lower = static_cast<std::uint8_t>(jbf2_io_read_bits(io, prefix_bits));
    const auto upper = static_cast<std::uint8_t>(jbf2_io_read_bits(io, prefix_bits));
    // HTLOW - 1 in 32 bits: the lower range line stands below every value of the table.
    append(table, {static_cast<std::int32_t>(static_cast<std::uint32_t>(table->low) - 1), 0, lower,
                   32, 0});
    append(table, {table->high, 0, upper, 32, 0});
    if ((flags & 1) != 0) {
        append(table, {0, 0, static_cast<std::uint8_t>(jbf2_io_read_bits(io, prefix_bits)), 0, 1});
    }
    finish(table);
}

void jbf2_table_read_symbol_id(JBF2Table* table, std::uint32_t count, JBF2Io* io) noexcept {
    if (table == nullptr || table->type != jbf2_table_built) {
        return;
    }
    clear(table);
    if (count > jbf2_max_stream_count) {
        jbf2_error_set(table->owner, JBF2_ERROR_OUT_OF_MEMORY);
        return;
    }
    JBF2Table* runs = jbf2_table_new(table->owner);
    if (runs == nullptr) {
        return;
    }
    read_run_table(runs, io);
    auto* lengths = static_cast<std::uint8_t*>(jbf2_malloc0(table->owner, count));
    // A dictionary of no symbols needs no lengths, so null is no failure then.
    if ((lengths != nullptr || count == 0) &&
        read_code_lengths(runs, lengths, count, io, table->owner)) {
        for (std::uint32_t i = 0; i < count; ++i) {
            // Symbols of length 0 have no code and get no line; the line's value keeps the
            // symbol's number.
            if (lengths[i] != 0 &&
                !append(table, {static_cast<std::int32_t>(i), 0, lengths[i], 0, 0})) {
                break;
            }
        }
        table->high = static_cast<std::int32_t>(count);
        finish(table);
    }
    jbf2_free(lengths);
    jbf2_table_free(runs);
}

void jbf2_table_assign_symbol_code(JBF2Table* table, std::uint32_t count) noexcept {
    if (table == nullptr || table->type != jbf2_table_built) {
        return;
    }
    clear(table);
    const std::uint32_t bits = jbf2_ceil_log2(count);
    table->count = count;
    table->high = static_cast<std::int32_t>(count);
    // With 0 or 1 symbols a code still takes one bit, as a length of 0 would mark the table as one
    // with stored lines.
    table->fixed_length = bits == 0 ? 1 : bits;
}

std::int32_t jbf2_table_low(const JBF2Table* table) noexcept {
    return table == nullptr ? 0 : table->low;
}

std::int32_t jbf2_table_high(const JBF2Table* table) noexcept {
    return table == nullptr ? 0 : table->high;
}

std::uint32_t jbf2_table_length(const JBF2Table* table) noexcept {
    return table == nullptr ? 0 : table->count;
}

JBF2TableLine jbf2_table_get_nth(const JBF2Table* table, std::uint32_t i) noexcept {
    if (table == nullptr || i >= table->count) {
        return {};
    }
    // Fixed-length tables store no lines, so the line is made up from its index.
    if (table->fixed_length != 0) {
        return {static_cast<std::int32_t>(i), i, static_cast<std::uint8_t>(table->fixed_length), 0,
                0};
    }
    return table->lines[i];
}

std::int32_t jbf2_table_type(const JBF2Table* table) noexcept {
    return table == nullptr ? jbf2_table_built : table->type;
}

bool jbf2_table_has_oob(const JBF2Table* table) noexcept {
    if (table == nullptr || table->fixed_length != 0) {
        return false;
    }
    for (std::uint32_t i = 0; i < table->count; ++i) {
        if (table->lines[i].oob != 0) {
            return true;
        }
    }
    return false;
}

const JBF2Table* jbf2_table_get_standard(std::uint32_t n) noexcept {
    struct Standard {
        JBF2Table tables[jbf2_standard_table_count];
        JBF2TableLine lines[jbf2_standard_table_count][jbf2_standard_table_max_lines];
    };
    // Built once from the line lists; the decoder never changes them.
    static const Standard* standard = [] {
        static Standard s{};
        for (std::uint32_t t = 0; t < jbf2_standard_table_count; ++t) {
            JBF2Table& table = s.tables[t];
            const JBF2StandardTable& source = jbf2_standard_tables[t];
            table.type = static_cast<std::int32_t>(t);
            table.lines = s.lines[t];
            table.capacity = jbf2_standard_table_max_lines;
            table.low = source.lines[0].range_low;
            table.high = source.high;
            for (std::uint32_t i = 0; i < source.count; ++i) {
                const JBF2StandardLine& line = source.lines[i];
                if (line.lower && line.prefix_length != 0) {
                    // Sets low just above the lower range line, so that decoding subtracts for
                    // this line: a line at -257 gives low -256.
                    table.low = line.range_low + 1;
                }
                table.lines[table.count++] = {line.range_low, 0, line.prefix_length,
                                              line.range_length, line.oob ? 1U : 0U};
            }
            // Drops lines without prefix, so the count can end up below that of the source list.
            finish(&table);
        }
        return &s;
    }();
    return n < jbf2_standard_table_count ? &standard->tables[n] : nullptr;
}

const JBF2Table* jbf2_table_select(JBF2Error* owner, std::uint32_t value,
                                   const std::int8_t* choices, const JBF2Array* user,
                                   std::uint32_t* next_user) noexcept {
    const std::int8_t choice = choices[value];
    const JBF2Table* table = nullptr;
    if (choice == jbf2_select_user) {
        // The counter moves on with each user choice, so the caller's order of calls decides which
        // table goes where.
        table = static_cast<const JBF2Table*>(jbf2_array_get_nth(user, (*next_user)++));
    } else if (choice >= 0) {
        table = jbf2_table_get_standard(static_cast<std::uint32_t>(choice));
    }
    // Reached by a bad selector as well as by a user table that was not supplied.
    if (table == nullptr) {
        jbf2_error_set(owner, JBF2_ERROR_BAD_TABLE);
    }
    return table;
}
