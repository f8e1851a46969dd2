#pragma once

#include <cstdio>

// Decodes an embedded JBIG2 page stream (with its global segments when globals_path is not
// null) and writes the page as PBM; 0 on success, 1 with a message on failure.
int jbig2_cli_decode(const char* globals_path, const char* page_path, std::FILE* out);
