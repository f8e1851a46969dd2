#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_arith.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_array.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"

// A decoded symbol dictionary: its exported symbols and, when retained, its coding contexts.
struct JBF2Symbol;

JBF2Symbol* jbf2_symbol_new(JBF2Error* owner) noexcept;
// Frees the exported handles and the saved contexts.
void jbf2_symbol_free(JBF2Symbol* dictionary) noexcept;
// Decodes a symbol dictionary segment's data. input: the referred dictionaries' symbols
// (JBF2Bitmap pointers, entries may be empty); tables: the referred user tables; previous:
// the dictionary whose contexts a dictionary that uses them starts from, or null.
void jbf2_symbol_read(JBF2Symbol* dictionary, const JBF2Array* input, const JBF2Array* tables,
                      const JBF2Symbol* previous, JBF2Io* io) noexcept;
// SDNUMEXSYMS; exported places left empty give null.
std::uint32_t jbf2_symbol_count(const JBF2Symbol* dictionary) noexcept;
// The places that may hold a symbol, from the first: those past them are empty.
std::uint32_t jbf2_symbol_held(const JBF2Symbol* dictionary) noexcept;
JBF2Bitmap* jbf2_symbol_nth(const JBF2Symbol* dictionary, std::uint32_t i) noexcept;
