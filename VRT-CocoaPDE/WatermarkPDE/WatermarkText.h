// The texts a watermark goes to the printer in: its name in hexadecimal, its text in the
// printer's bytes and wrapping, and positions in points kept on the paper.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trav::watermark {

// "%x" of the byte taken as a signed char, its last two digits: 0x41 -> "41", 0xC3 -> "c3".
std::string signedByteHex(unsigned char byte);

// Each character in Shift_JIS X0213, except "\" and "~", which stay single bytes; a character
// without a Shift_JIS X0213 form is left out. At most 511 bytes.
std::string printerTextBytes(std::string_view utf8);

// For a single-byte font (type "0"): "(" the bytes with "(", ")" and "\" escaped by "\" ")";
// for a Japanese font: "<" the bytes in lower-case hexadecimal ">". At most 255 characters.
std::string wrapPrinterText(std::string_view bytes, std::string_view fontType);

// A position at or past the half extent h comes back as h - 1 (or 1 - h on the other side).
float clampToPaper(float position, float half);
// Tenths of an inch or millimetres in points.
float tenthsOfInchToPoints(int tenths);
float millimetresToPoints(int millimetres);

std::string formatTwoDecimals(double value);
std::string formatSixDecimals(double value);

struct PaperSize {
    double height = 0;
    double width = 0;
};

// The largest paper the watermark entries describe: 1383.3 points high, 935.44 wide.
PaperSize clampPaper(PaperSize paper);
// The size in "Custom.<width>x<height>": the "x" after position 7, two positive numbers; none
// for any other name.
std::optional<PaperSize> customPaperSize(std::string_view mappingName);

}  // namespace trav::watermark
