#pragma once

// Bench only: libcsv parsing a whole CSV text into fields, the reference of the CSV importers
// of both address-book libraries.

#include <csv.h>

#include <cstddef>
#include <string>

namespace bench {

// The rows libcsv finds in the text, every field handed to a callback as an importer would take
// it.
inline std::size_t libcsvRows(const std::string& text) {
    struct Counts {
        std::size_t fields = 0;
        std::size_t rows = 0;
    } counts;
    csv_parser parser;
    csv_init(&parser, 0);
    csv_parse(
        &parser, text.data(), text.size(),
        [](void*, std::size_t, void* c) { ++static_cast<Counts*>(c)->fields; },
        [](int, void* c) { ++static_cast<Counts*>(c)->rows; }, &counts);
    csv_fini(
        &parser, [](void*, std::size_t, void*) {}, [](int, void*) {}, &counts);
    csv_free(&parser);
    return counts.rows;
}

}  // namespace bench
