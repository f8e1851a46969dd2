/*
 * Walks the chain of image file directories in a TIFF file and prints the tags of each one it
 * reads. The header gives the byte order and the first offset; after that each directory gives the
 * offset of the next, and zero ends the walk. Tag values are fetched in the C++ type that matches
 * the tag's type number and go through one shared list printer. A directory that cannot be read
 * stops the walk with status 1, while a single unreadable tag is noted in its line and the listing
 * goes on.
 */
#include "tools/kel-tiff/DirectoryDump.h"

#include <bit>
#include <cstdio>
#include <set>
#include <vector>

#include "kel/src/core/QVTIFF/public/qvtiff_imagefiledirectory.h"
#include "tools/kel-tiff/FileInputStorage.h"

namespace {

// The type number is the index into the table: 5 gives RATIONAL and 13 gives IFD. Numbers from 14
// up share the name of entry 0, so the order of the entries must not change.
const char* type_name(unsigned short type) {
    static const char* const kNames[] = {"UNKNOWN",   "BYTE",  "ASCII",     "SHORT",  "LONG",
                                         "RATIONAL",  "SBYTE", "UNDEFINED", "SSHORT", "SLONG",
                                         "SRATIONAL", "FLOAT", "DOUBLE",    "IFD"};
    return type < std::size(kNames) ? kNames[type] : "UNKNOWN";
}

// Text as tiffdump shows it: tabs, newlines and NULs escaped, other controls in octal.
void print_text(const std::vector<unsigned char>& bytes, std::ostream& out) {
    for (unsigned char c : bytes) {
        if (c == '\t') {
            out << "\\t";
        } else if (c == '\n') {
            out << "\\n";
        } else if (c == '\0') {
            out << "\\0";
        } else if (c >= 0x20 && c < 0x7F) {
            out << c;
        } else {
            // The longest result is a backslash and three digits, such as \377, so eight bytes
            // leave room for the terminator. Escape, 0x1B, comes out as \033.
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out << octal;
        }
    }
}

template <class V>
std::vector<V> values_of(const QVTIFF_Tag& tag) {
    std::vector<V> values(tag.count());
    // The vector first has room for the tag's full count and is then cut to the number get_values
    // returns, so unfilled zeros are not printed as values.
    values.resize(tag.get_values(values.data(), tag.count()));
    return values;
}

template <class V, class Print>
void print_list(const QVTIFF_Tag& tag, std::ostream& out, Print print) {
    // The separator is empty before the first value and a blank afterwards, so an empty list
    // prints nothing and no blank trails the last value.
    const char* separator = "";
    for (const V& value : values_of<V>(tag)) {
        out << separator;
        print(value);
        separator = " ";
    }
}

template <class V>
void print_numbers(const QVTIFF_Tag& tag, std::ostream& out) {
    // Unary plus promotes the value to int, so a byte of 65 prints as 65 and not as the letter A.
    print_list<V>(tag, out, [&](V v) { out << +v; });
}

template <class R>
void print_fractions(const QVTIFF_Tag& tag, std::ostream& out) {
    print_list<R>(tag, out, [&](R r) { out << r.numerator << '/' << r.denominator; });
}

// The callers pass 9 digits for a float and 17 for a double, enough to tell any two different
// values apart.
void print_real(double value, int digits, std::ostream& out) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    out << text;
}

void print_values(const QVTIFF_Tag& tag, std::ostream& out) {
    switch (tag.type()) {
        case 2:
            print_text(values_of<unsigned char>(tag), out);
            break;
        case 3:
            print_numbers<unsigned short>(tag, out);
            break;
        case 4:
        case 13:
            print_numbers<unsigned int>(tag, out);
            break;
        case 5:
            print_fractions<QVTIFF_Rational_T<unsigned int> >(tag, out);
            break;
        case 6:
            print_numbers<char>(tag, out);
            break;
        case 8:
            print_numbers<short>(tag, out);
            break;
        case 9:
            print_numbers<int>(tag, out);
            break;
        case 10:
            print_fractions<QVTIFF_Rational_T<int> >(tag, out);
            break;
        case 11:
            // Floats are fetched as 32-bit patterns and reinterpreted without conversion:
            // 0x3F800000 prints as 1.
            print_list<unsigned int>(tag, out, [&](unsigned int bits) {
                print_real(std::bit_cast<float>(bits), 9, out);
            });
            break;
        case 12:
            print_list<double>(tag, out, [&](double v) { print_real(v, 17, out); });
            break;
        default:
            // Types 1 and 7 land here, and so does any number without a case of its own; their
            // values are asked for as bytes.
            print_numbers<unsigned char>(tag, out);
            break;
    }
}

void print_directory(const QVTIFF_ImageFileDirectory& directory, std::ostream& out) {
    for (unsigned long k = 0; k < directory.n_tags(); ++k) {
        const QVTIFF_Tag& tag = *directory.get_tag_at(k);
        char number[16];
        std::snprintf(number, sizeof number, "0x%x", static_cast<unsigned int>(tag.tag()));
        out << tag.tag() << " (" << number << ") " << type_name(tag.type()) << " (" << tag.type()
            << ") " << tag.count() << '<';
        if (tag.status().succeeded()) {
            print_values(tag, out);
        } else {
            out << "unreadable: status " << tag.status().code();
        }
        out << ">\n";
    }
}

}  // namespace

int dump_tiff_directories(const std::string& path, std::ostream& out, std::ostream& err) {
    FileInputStorage storage(path);
    if (!storage.is_opened()) {
        err << path << ": cannot open\n";
        return 1;
    }
    QVTIFF_ImageFileHeader header;
    const QVTIFF_Status read = header.read(storage);
    if (!read.succeeded()) {
        err << path << ": not a TIFF header (status " << read.code() << ")\n";
        return 1;
    }
    const auto order = static_cast<QVTIFF_ImageFileHeader::ByteOrder>(header.byte_order());
    char magic[8];
    std::snprintf(magic, sizeof magic, "0x%04x", static_cast<unsigned int>(header.byte_order()));
    out << path << ":\nMagic: " << magic << " Version: " << header.version() << '\n';

    std::set<unsigned int> visited;
    QVTIFF_ImageFileDirectory directory(15, nullptr);
    for (unsigned int offset = header.first_ifd_offset(), k = 0; offset != 0; ++k) {
        // A chain that comes back to a directory already listed ends here.
        if (!visited.insert(offset).second) break;
        // The storage clamps a seek to the file's size and returns where it landed. An offset of
        // 5000 in a file of 1200 bytes returns 1200, which differs, so the directory counts as a
        // storage failure and is not read from the wrong place.
        const QVTIFF_Status status = storage.seek(offset) == offset
                                         ? directory.read(storage, order)
                                         : QVTIFF_Status(QVTIFF_Status::kStorageFailed);
        // Directories listed before the failing one have already gone to out; the message and
        // status 1 tell the caller that the listing is incomplete.
        if (!status.succeeded()) {
            err << path << ": directory " << k << " at " << offset << ": status " << status.code()
                << '\n';
            return 1;
        }
        out << "Directory " << k << ": offset " << offset << " next " << directory.next_ifd_offset()
            << '\n';
        print_directory(directory, out);
        offset = directory.next_ifd_offset();
    }
    return 0;
}
