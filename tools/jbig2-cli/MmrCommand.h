#pragma once

#include <cstdio>

// Decodes the single strip of a G4 TIFF and writes it as PBM (1 = black); 0 on success.
int jbig2_cli_mmr(const char* tiff_path, std::FILE* out);
