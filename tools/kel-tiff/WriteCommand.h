#pragma once

#include <string>
#include <vector>

// Writes each PNM input as one page of one TIFF file. compression: none, mh, mmr, jpeg
// (Compression 7) or ojpeg (Compression 6, RGB pages coded as YCbCr); big_endian: an "MM"
// file. Returns the exit status: 0, or 1 after printing the job's status.
int write_tiff_pages(const std::string& out, const std::vector<std::string>& inputs,
                     const std::string& compression, bool big_endian);

// Page 0 of each TIFF input, read as the reader delivers it with no colour conversion, written
// again as one page each of one little-endian TIFF file (compression: none, mmr or jpeg), as
// the front end merges page files.
int merge_tiff_files(const std::string& out, const std::vector<std::string>& inputs,
                     const std::string& compression);
