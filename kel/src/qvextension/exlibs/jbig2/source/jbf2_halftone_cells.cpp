#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_halftone_cells.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_bitmap_body.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_combine.h"

namespace {

// Gray values are worked out for this many cells of a grid row at a time.
constexpr std::uint32_t chunk_cells = 64;
// A pattern row shifted by up to 7 bits still fits one 64-bit word.
constexpr std::uint32_t max_word_pattern = 57;

// The gray values of cells first to first + count - 1 of grid row mg: each plane's bit,
// most significant first, XOR the value's lowest bit so far, shifted in.
void gray_values(const JBF2GrayPlanes& gray, std::uint32_t mg, std::uint32_t first,
                 std::uint32_t count, std::uint32_t* values) {
    for (std::uint32_t i = 0; i < count; ++i) {
        values[i] = 0;
    }
    for (std::uint32_t plane = gray.depth; plane-- > 0;) {
        const std::uint8_t* row = jbf2_bitmap_line(gray.planes[plane], mg);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t ng = first + i;
            const std::uint32_t bit = row == nullptr ? 0U : (row[ng >> 3] >> (7 - (ng & 7))) & 1U;
            values[i] = (values[i] << 1) | ((values[i] & 1U) ^ bit);
        }
    }
}

// A pattern row as a word, its first pixel in the top bit.
std::uint64_t row_word(const std::uint8_t* row, std::uint32_t stride) {
    std::uint64_t word = 0;
    for (std::uint32_t i = 0; i < stride; ++i) {
        word |= std::uint64_t{row[i]} << (56 - 8 * i);
    }
    return word;
}

// Rows first to end - 1 of a pattern at most 16 pixels wide that with its shift spans at
// most two bytes of the region, each row as one 16-bit word: the narrow patterns of most
// halftones, without the word loops.
template <class Op>
void place_narrow(const JBF2BitmapBody& region, const JBF2BitmapBody& pattern, std::int64_t x,
                  std::int64_t y, std::int64_t first, std::int64_t end) {
    const auto shift = static_cast<std::uint32_t>(x & 7);
    const std::uint32_t bits = (0xFFFFU << (16 - pattern.width)) & 0xFFFFU;
    const std::uint32_t mask = bits >> shift;
    const auto high = static_cast<std::uint8_t>(mask >> 8);
    const auto low = static_cast<std::uint8_t>(mask);
    const bool second = shift + pattern.width > 8;
    const bool wide = pattern.width > 8;
    const std::uint8_t* s = pattern.rows + first * pattern.stride;
    std::uint8_t* d = region.rows + (y + first) * region.stride + (x >> 3);
    for (std::int64_t py = first; py < end; ++py, s += pattern.stride, d += region.stride) {
        const std::uint32_t word =
            ((std::uint32_t{s[0]} << 8 | (wide ? std::uint32_t{s[1]} : 0U)) & bits) >> shift;
        d[0] = static_cast<std::uint8_t>(
            (d[0] & ~high) | (Op::apply(d[0], static_cast<std::uint8_t>(word >> 8)) & high));
        if (second) {
            d[1] = static_cast<std::uint8_t>(
                (d[1] & ~low) | (Op::apply(d[1], static_cast<std::uint8_t>(word)) & low));
        }
    }
}

// Places a pattern that lies wholly within the region's columns, row by row as one shifted
// word; rows outside the region are left out. What the combination copy does, without its
// clipping of both rectangles for each of the many small cells.
template <class Op>
void place_inside(const JBF2BitmapBody& region, const JBF2BitmapBody& pattern, std::int64_t x,
                  std::int64_t y) {
    const auto shift = static_cast<std::uint32_t>(x & 7);
    const std::int64_t first = y < 0 ? -y : 0;
    const std::int64_t end =
        std::min<std::int64_t>(pattern.height, std::int64_t{region.height} - y);
    if (pattern.width <= 16 && shift + pattern.width <= 16) {
        place_narrow<Op>(region, pattern, x, y, first, end);
        return;
    }
    const std::uint64_t bits = ~std::uint64_t{0} << (64 - pattern.width);
    const std::uint64_t mask = bits >> shift;
    const std::uint32_t bytes = (shift + pattern.width + 7) / 8;
    for (std::int64_t py = first; py < end; ++py) {
        const std::uint64_t word =
            (row_word(pattern.rows + py * pattern.stride, pattern.stride) & bits) >> shift;
        std::uint8_t* d = region.rows + (y + py) * region.stride + (x >> 3);
        for (std::uint32_t i = 0; i < bytes; ++i) {
            const auto s = static_cast<std::uint8_t>(word >> (56 - 8 * i));
            const auto m = static_cast<std::uint8_t>(mask >> (56 - 8 * i));
            d[i] = static_cast<std::uint8_t>((d[i] & ~m) | (Op::apply(d[i], s) & m));
        }
    }
}

// Whether every gray value the planes can hold names a pattern.
bool every_value_drawn(const JBF2Pattern* patterns, std::uint32_t depth) {
    const std::uint64_t values = std::uint64_t{1} << depth;
    if (jbf2_pattern_count(patterns) < values) {
        return false;
    }
    for (std::uint32_t v = 0; v < values; ++v) {
        if (jbf2_pattern_nth(patterns, v) == nullptr) {
            return false;
        }
    }
    return true;
}

// Combines one pattern onto the region at (x, y).
template <class Op>
void draw_pattern(JBF2Bitmap* region, std::int32_t op, const JBF2Bitmap* pattern, std::int64_t x,
                  std::int64_t y) {
    const JBF2BitmapBody& r = *jbf2_bitmap_rows_of(region);
    const JBF2BitmapBody* p = jbf2_bitmap_rows_of(pattern);
    if (p != nullptr && p->width <= max_word_pattern && x >= 0 && x + p->width <= r.width) {
        place_inside<Op>(r, *p, x, y);
    } else {
        jbf2_bitmap_copy(region, pattern, 0, 0, jbf2_bitmap_width(pattern),
                         jbf2_bitmap_height(pattern), x, y, op);
    }
}

// The drawn cells, taken place by place. Consecutive cells at one place (a grid with steps of
// 0 puts all its cells on one) cover the same pixels with patterns of one size, and there the
// operators come to the same result in any order of the patterns and, but for REPLACE (the
// last pattern wins), by whether a pattern comes at all (OR, AND) or an odd number of times
// (XOR; XNOR, which complements at each). So a place is drawn once per pattern it needs,
// however many cells fall on it.
template <class Op>
class CellPlaces {
public:
    CellPlaces(JBF2Bitmap* region, std::int32_t op, const JBF2Pattern* patterns, JBF2Error* owner)
        : region(region), op(op), patterns(patterns) {
        if constexpr (!replace) {
            const std::uint32_t count = jbf2_pattern_count(patterns);
            marks = static_cast<std::uint8_t*>(jbf2_malloc0(owner, count));
            listed = static_cast<std::uint32_t*>(jbf2_malloc(owner, sizeof(std::uint32_t) * count));
        }
    }
    CellPlaces(const CellPlaces&) = delete;
    CellPlaces& operator=(const CellPlaces&) = delete;
    ~CellPlaces() {
        jbf2_free(marks);
        jbf2_free(listed);
    }

    // n cells of one value at (x, y).
    void add_many(std::uint32_t value, std::int64_t x, std::int64_t y, std::uint32_t n) {
        add(value, x, y);
        if (parity && n % 2 == 0) {
            add(value, x, y);
        }
    }

    // A cell whose value names a pattern, at (x, y).
    void add(std::uint32_t value, std::int64_t x, std::int64_t y) {
        if (!replace && (marks == nullptr || listed == nullptr)) {
            draw_pattern<Op>(region, op, jbf2_pattern_nth(patterns, value), x, y);
            return;
        }
        if (!open || x != place_x || y != place_y) {
            flush();
            open = true;
            place_x = x;
            place_y = y;
        }
        if constexpr (replace) {
            last = value;
        } else {
            if (marks[value] == 0) {
                listed[count++] = value;
            }
            // Bit 1: listed; bit 0: to be drawn.
            marks[value] = static_cast<std::uint8_t>(parity ? (marks[value] ^ 1U) | 2U : 3U);
        }
    }

    void flush() {
        if (!open) {
            return;
        }
        open = false;
        if constexpr (replace) {
            draw_pattern<Op>(region, op, jbf2_pattern_nth(patterns, last), place_x, place_y);
        } else {
            for (std::uint32_t i = 0; i < count; ++i) {
                if ((marks[listed[i]] & 1U) != 0) {
                    draw_pattern<Op>(region, op, jbf2_pattern_nth(patterns, listed[i]), place_x,
                                     place_y);
                }
                marks[listed[i]] = 0;
            }
            count = 0;
        }
    }

private:
    static constexpr bool replace = std::is_same_v<Op, JBF2Replace>;
    static constexpr bool parity = std::is_same_v<Op, JBF2Xor> || std::is_same_v<Op, JBF2Xnor>;

    JBF2Bitmap* region;
    std::int32_t op;
    const JBF2Pattern* patterns;
    std::uint8_t* marks = nullptr;    // by value
    std::uint32_t* listed = nullptr;  // the values of the place, first come first
    std::uint32_t count = 0;
    std::uint32_t last = 0;
    bool open = false;
    std::int64_t place_x = 0;
    std::int64_t place_y = 0;
};

// The end of the run of pixels of the value bit from first on, at most end; a row that is not
// there reads 0.
std::uint32_t run_end(const std::uint8_t* row, std::uint32_t first, std::uint32_t end,
                      std::uint32_t bit) {
    if (row == nullptr) {
        return bit == 0 ? end : first;
    }
    const auto pixel = [row](std::uint32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1U; };
    std::uint32_t x = first;
    for (; x < end && (x & 7U) != 0; ++x) {
        if (pixel(x) != bit) {
            return x;
        }
    }
    const std::uint64_t word_of = bit != 0 ? ~std::uint64_t{0} : 0;
    for (std::uint64_t word = 0; end - x >= 64; x += 64) {
        std::memcpy(&word, row + x / 8, sizeof word);
        if (word != word_of) {
            break;
        }
    }
    for (; end - x >= 8 && row[x / 8] == static_cast<std::uint8_t>(word_of); x += 8) {
    }
    for (; x < end && pixel(x) == bit; ++x) {
    }
    return x;
}

// How many cells from the walk's on stay at its place (at most limit).
std::uint32_t cells_at_place(const JBF2GridWalk& walk, std::uint32_t limit) {
    std::uint64_t count = limit;
    if (walk.grid.step_x > 0) {
        const std::int64_t room = (walk.px() + 1) * 256 - walk.x;  // 1 to 256
        count = std::min<std::uint64_t>(count, (room + walk.grid.step_x - 1) / walk.grid.step_x);
    }
    if (walk.grid.step_y > 0) {
        const std::int64_t room = walk.y - walk.py() * 256;  // 0 to 255
        count = std::min<std::uint64_t>(count, room / walk.grid.step_y + 1);
    }
    return static_cast<std::uint32_t>(count);
}

// Cells from first on of row mg at once, the walk at the first: as many as share one gray value
// and lie all off the run, or all on it at one place, which is what a grid with steps below a
// pixel, or of 0, has for most of its cells. The count taken, 0 (nothing done) for fewer than a
// chunk's cells.
template <class Op>
std::uint32_t take_shared_cells(CellPlaces<Op>& places, JBF2GridWalk& walk,
                                const JBF2GrayPlanes& gray, std::uint32_t mg, std::uint32_t first,
                                std::uint32_t to, JBF2CellRun run, const JBF2Pattern* patterns,
                                JBF2Error* owner) {
    const bool on_run = first >= run.first && first < run.end;
    std::uint32_t end = !on_run ? (first < run.first ? run.first : to)
                                : first + cells_at_place(walk, run.end - first);
    std::uint32_t value = 0;
    for (std::uint32_t plane = gray.depth; plane-- > 0 && end - first >= chunk_cells;) {
        const std::uint8_t* row = jbf2_bitmap_line(gray.planes[plane], mg);
        const std::uint32_t bit = row == nullptr ? 0U : (row[first >> 3] >> (7 - (first & 7))) & 1U;
        end = run_end(row, first, end, bit);
        value = (value << 1) | ((value & 1U) ^ bit);
    }
    if (end - first < chunk_cells) {
        return 0;
    }
    const std::uint32_t count = end - first;
    if (jbf2_pattern_nth(patterns, value) == nullptr) {
        jbf2_error_set(owner, JBF2_ERROR_PATTERN_NOT_FOUND);
    } else if (on_run) {
        places.add_many(value, walk.px(), walk.py(), count);
    }
    walk.skip_cells(count);
    return count;
}

// The cells of chunk [first, first + count) of row mg, one by one.
template <class Op>
void take_cells(CellPlaces<Op>& places, JBF2GridWalk& walk, const JBF2GrayPlanes& gray,
                std::uint32_t mg, std::uint32_t first, std::uint32_t count, JBF2CellRun run,
                const JBF2Pattern* patterns, JBF2Error* owner) {
    std::uint32_t values[chunk_cells];
    gray_values(gray, mg, first, count, values);
    for (std::uint32_t i = 0; i < count; ++i, walk.next_cell()) {
        const JBF2Bitmap* pattern = jbf2_pattern_nth(patterns, values[i]);
        if (pattern == nullptr) {
            jbf2_error_set(owner, JBF2_ERROR_PATTERN_NOT_FOUND);
            continue;
        }
        if (first + i < run.first || first + i >= run.end) {
            continue;
        }
        places.add(values[i], walk.px(), walk.py());
    }
}

// Row mg, the walk at its first cell. Cells off the region draw nothing; they are visited only
// while one of them may still have to record a value without a pattern.
template <class Op>
void draw_row(CellPlaces<Op>& places, JBF2GridWalk& walk, const JBF2GrayPlanes& gray,
              std::uint32_t mg, JBF2CellRun run, bool always_drawn, const JBF2Pattern* patterns,
              JBF2Error* owner) {
    std::uint32_t first = 0;
    for (;;) {
        const bool visiting = !always_drawn && jbf2_error_get(owner) == 0;
        if (!visiting && first < run.first) {
            walk.skip_cells(run.first - first);
            first = run.first;
        }
        const std::uint32_t to = visiting ? walk.grid.width : run.end;
        if (first >= to) {
            return;
        }
        const std::uint32_t shared =
            take_shared_cells(places, walk, gray, mg, first, to, run, patterns, owner);
        if (shared > 0) {
            first += shared;
            continue;
        }
        const std::uint32_t count = to - first < chunk_cells ? to - first : chunk_cells;
        take_cells(places, walk, gray, mg, first, count, run, patterns, owner);
        first += count;
    }
}

template <class Op>
void draw_all(JBF2Bitmap* region, const JBF2Grid& grid, std::int32_t op,
              const JBF2Pattern* patterns, const JBF2GrayPlanes& gray, JBF2Error* owner) {
    const JBF2BitmapBody& r = *jbf2_bitmap_rows_of(region);
    const bool always_drawn = every_value_drawn(patterns, gray.depth);
    const std::int64_t pw = jbf2_pattern_width(patterns);
    const std::int64_t ph = jbf2_pattern_height(patterns);
    const JBF2RowRun rows = pw > 0 && ph > 0
                                ? jbf2_rows_touching(grid, pw, ph, r.width, r.height)
                                : JBF2RowRun{0, 0};
    CellPlaces<Op> places(region, op, patterns, owner);
    JBF2GridWalk walk(grid);
    for (std::uint32_t mg = 0; mg < grid.height; ++mg, walk.next_row()) {
        // Rows off the region draw nothing: passed over once no cell of them is to be visited.
        if (always_drawn || jbf2_error_get(owner) != 0) {
            if (mg >= rows.end) {
                break;
            }
            if (mg < rows.first) {
                walk.skip_rows(rows.first - mg);
                mg = rows.first;
            }
        }
        // A pattern without pixels draws nothing anywhere.
        const JBF2CellRun run = pw > 0 && ph > 0
                                    ? jbf2_cells_touching(walk, grid, pw, ph, r.width, r.height)
                                    : JBF2CellRun{0, 0};
        draw_row(places, walk, gray, mg, run, always_drawn, patterns, owner);
    }
    places.flush();
}

}  // namespace

JBF2CellRun jbf2_cells_touching(const JBF2GridWalk& row, const JBF2Grid& grid, std::int64_t pw,
                                std::int64_t ph, std::int64_t width, std::int64_t height) noexcept {
    const auto x = [&](std::int64_t ng) { return (row.row_x + ng * grid.step_x) >> 8; };
    const auto y = [&](std::int64_t ng) { return (row.row_y - ng * grid.step_y) >> 8; };
    // A row whose first and last cells bound it off the region has no run.
    const std::int64_t last = std::int64_t{grid.width} - 1;
    if (grid.width == 0 || x(0) >= width || x(last) + pw <= 0 || y(last) >= height ||
        y(0) + ph <= 0) {
        return {0, 0};
    }
    // The first cell from which on the condition holds.
    const auto first_where = [&](auto holds) {
        std::int64_t low = 0;
        std::int64_t high = grid.width;
        while (low < high) {
            const std::int64_t mid = low + (high - low) / 2;
            if (holds(mid)) {
                high = mid;
            } else {
                low = mid + 1;
            }
        }
        return low;
    };
    const std::int64_t first =
        std::max(first_where([&](std::int64_t ng) { return x(ng) + pw > 0; }),
                 first_where([&](std::int64_t ng) { return y(ng) < height; }));
    const std::int64_t end =
        std::min(first_where([&](std::int64_t ng) { return x(ng) >= width; }),
                 first_where([&](std::int64_t ng) { return y(ng) + ph <= 0; }));
    return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(std::max(first, end))};
}

JBF2RowRun jbf2_rows_touching(const JBF2Grid& grid, std::int64_t pw, std::int64_t ph,
                              std::int64_t width, std::int64_t height) noexcept {
    if (grid.width == 0 || grid.height == 0) {
        return {0, 0};
    }
    // Cell ng of row mg, as the walk steps to it.
    const auto x = [&](std::int64_t mg, std::int64_t ng) {
        return (grid.x + mg * grid.step_y + ng * grid.step_x) >> 8;
    };
    const auto y = [&](std::int64_t mg, std::int64_t ng) {
        return (grid.y + mg * grid.step_x - ng * grid.step_y) >> 8;
    };
    const std::int64_t last = std::int64_t{grid.width} - 1;
    // The first row from which on the condition holds.
    const auto first_where = [&](auto holds) {
        std::int64_t low = 0;
        std::int64_t high = grid.height;
        while (low < high) {
            const std::int64_t mid = low + (high - low) / 2;
            if (holds(mid)) {
                high = mid;
            } else {
                low = mid + 1;
            }
        }
        return low;
    };
    // The conditions by which jbf2_cells_touching gives a row no run.
    const std::int64_t first =
        std::max(first_where([&](std::int64_t mg) { return x(mg, last) + pw > 0; }),
                 first_where([&](std::int64_t mg) { return y(mg, 0) + ph > 0; }));
    const std::int64_t end =
        std::min(first_where([&](std::int64_t mg) { return x(mg, 0) >= width; }),
                 first_where([&](std::int64_t mg) { return y(mg, last) >= height; }));
    return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(std::max(first, end))};
}

void jbf2_draw_cells(JBF2Bitmap* region, const JBF2Grid& grid, std::int32_t op,
                     const JBF2Pattern* patterns, const JBF2GrayPlanes& gray,
                     JBF2Error* owner) noexcept {
    if (jbf2_bitmap_rows_of(region) == nullptr) {
        return;
    }
    jbf2_with_operator(op,
                       [&]<class Op>() { draw_all<Op>(region, grid, op, patterns, gray, owner); });
}
