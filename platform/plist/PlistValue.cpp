/*
 * Converts between PlistValue trees and libplist node trees, and moves the serialized bytes to and
 * from files. Reading goes from readFile through parse, which picks the format, to fromNode, which
 * copies everything so that the result does not depend on libplist's memory. Writing goes from
 * writeFile through serialize to toNode. One element that cannot be converted makes the whole
 * conversion fail, so no partial tree comes out. A NodePtr owns a root node, and children handed
 * to a parent are freed with it.
 */
#include "platform/plist/PlistValue.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace platform {
namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr std::int64_t kPlistEpoch = 978307200;
// Nesting deeper than this is refused rather than recursed into.
constexpr int kMaxDepth = 512;
// 64 shifted left by 20 bits is 67,108,864 bytes, well within the 32-bit length that parse passes
// to libplist.
constexpr std::size_t kMaxFileBytes = 64u << 20;

// plist_t is a void pointer, which the default deleter cannot handle. plist_free releases the node
// with its children.
struct NodeDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using NodePtr = std::unique_ptr<void, NodeDeleter>;

// Copies a node and its children recursively and leaves ownership of the node with the caller. The
// root has depth 0, so depth 512 is still accepted and 513 is refused.
std::optional<PlistValue> fromNode(plist_t node, int depth) {
    if (node == nullptr || depth > kMaxDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            PlistValue::Dictionary entries;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            if (it == nullptr) return std::nullopt;
            bool failed = false;
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                // A null item marks the end of the iteration. Freeing a null key is harmless.
                if (item == nullptr) {
                    std::free(key);
                    break;
                }
                std::optional<PlistValue> value = fromNode(item, depth + 1);
                std::string name = key != nullptr ? key : "";
                // The key is allocated for the caller on each step. It is freed before the failure
                // check so that both ways out of the loop release it.
                std::free(key);
                if (!value) {
                    failed = true;
                    break;
                }
                // A repeated key keeps the later value.
                entries.insert_or_assign(std::move(name), std::move(*value));
            }
            // The iterator must be freed here on success and on failure, which is why the loop
            // breaks with a flag and does not return directly.
            std::free(it);
            if (failed) return std::nullopt;
            return PlistValue::dictionary(std::move(entries));
        }
        case PLIST_ARRAY: {
            PlistValue::Array items;
            const std::uint32_t n = plist_array_get_size(node);
            items.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                std::optional<PlistValue> value =
                    fromNode(plist_array_get_item(node, i), depth + 1);
                // Nothing needs freeing on this path: the item nodes still belong to the array
                // node.
                if (!value) return std::nullopt;
                items.push_back(std::move(*value));
            }
            return PlistValue::array(std::move(items));
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            // The pointer belongs to the node, so the text is copied, using the reported length
            // and not a search for a terminator.
            return PlistValue::string(text != nullptr ? std::string(text, length) : std::string());
        }
        case PLIST_UINT:
        case PLIST_UID: {
            std::uint64_t v = 0;
            if (plist_get_node_type(node) == PLIST_UINT) {
                plist_get_uint_val(node, &v);
            } else {
                plist_get_uid_val(node, &v);
            }
            // Values above INT64_MAX wrap: 18446744073709551615 becomes -1. A UID becomes a plain
            // integer too, so serializing it again writes an integer and not a UID.
            return PlistValue::integer(static_cast<std::int64_t>(v));
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            return PlistValue::real(v);
        }
        case PLIST_BOOLEAN: {
            std::uint8_t v = 0;
            plist_get_bool_val(node, &v);
            return PlistValue::boolean(v != 0);
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            const auto* p = reinterpret_cast<const std::uint8_t*>(bytes);
            // A null pointer is turned into an empty vector, avoiding pointer arithmetic on null.
            return PlistValue::data(p != nullptr ? PlistValue::Data(p, p + length)
                                                 : PlistValue::Data());
        }
        case PLIST_DATE: {
            std::int32_t sec = 0;
            std::int32_t usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // kPlistEpoch is 64 bits wide, so the sum does not overflow for any 32-bit sec.
            std::int64_t seconds = kPlistEpoch + sec;
            // libplist may hand out a negative fraction for moments before 2001.
            while (usec < 0) {
                // Borrowing whole seconds keeps the moment unchanged: sec -1 with usec -250000
                // starts as 978307199 seconds and ends as 978307198 seconds plus 750000
                // microseconds.
                usec += 1000000;
                --seconds;
            }
            return PlistValue::date(PlistDate{seconds, usec});
        }
        default:
            // An unsupported node type also makes the list that contains it fail.
            return std::nullopt;
    }
}

// nullptr when a value cannot be represented (a date outside libplist's 32-bit range).
plist_t toNode(const PlistValue& value) {
    // The returned node belongs to the caller, who must free it or hand it to a parent.
    switch (value.type()) {
        case PlistValue::Type::Dictionary: {
            NodePtr dict(plist_new_dict());
            for (const auto& [key, item] : *value.asDictionary()) {
                plist_t node = toNode(item);
                // On this early return the NodePtr frees the partly built dictionary along with
                // the items already added.
                if (node == nullptr) return nullptr;
                // The dictionary takes ownership of node here, so it must not be freed separately.
                plist_dict_set_item(static_cast<plist_t>(dict.get()), key.c_str(), node);
            }
            // release passes ownership to the caller; get would leave the returned node to be
            // freed at the end of this scope.
            return static_cast<plist_t>(dict.release());
        }
        case PlistValue::Type::Array: {
            NodePtr array(plist_new_array());
            for (const PlistValue& item : *value.asArray()) {
                plist_t node = toNode(item);
                if (node == nullptr) return nullptr;
                plist_array_append_item(static_cast<plist_t>(array.get()), node);
            }
            return static_cast<plist_t>(array.release());
        }
        case PlistValue::Type::String:
            return plist_new_string(value.asString()->c_str());
        case PlistValue::Type::Integer:
            // Reverses the cast in fromNode: a negative number travels as the same 64 bits and
            // reads back as the same negative number.
            return plist_new_uint(static_cast<std::uint64_t>(*value.asInteger()));
        case PlistValue::Type::Real:
            return plist_new_real(*value.asReal());
        case PlistValue::Type::Boolean:
            return plist_new_bool(*value.asBoolean() ? 1 : 0);
        case PlistValue::Type::Data: {
            const PlistValue::Data& bytes = *value.asData();
            return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        case PlistValue::Type::Date: {
            const PlistDate d = *value.asDate();
            const std::int64_t sinceEpoch = d.seconds - kPlistEpoch;
            // Without the range check the narrowing cast below would change the date. Moments
            // before 2001 are negative here: 1970-01-01 gives -978307200, which still fits.
            if (sinceEpoch < std::numeric_limits<std::int32_t>::min() ||
                sinceEpoch > std::numeric_limits<std::int32_t>::max() || d.microseconds < 0 ||
                d.microseconds > 999999) {
                return nullptr;
            }
            return plist_new_date(static_cast<std::int32_t>(sinceEpoch), d.microseconds);
        }
    }
    // Each enumerator returns above, so only a type value outside the enum gets here.
    return plist_new_dict();
}

// Reads the most significant byte first: the bytes 01 02 give 258. Callers keep size at 8 or less,
// since further bytes would push the first ones out of the result.
std::uint64_t readBigEndian(const std::uint8_t* p, unsigned size) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i) v = (v << 8) | p[i];
    return v;
}

// libplist aborts (an assertion) when it hands out a dictionary key with a NUL inside, so binary
// lists with such a string are refused before parsing. Strings are objects of type 5 (bytes) or
// 6 (UTF-16 units); anything out of bounds here is left for libplist to refuse. The objects of a
// well-formed list do not overlap, so strings longer in sum than the object area are refused
// too: overlapping ones would make this scan, and libplist's copies, grow with the square.
bool hasUnsafeStrings(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kTrailer = 32;
    // Anything too short for the magic plus a trailer has nothing to scan. False here means "no
    // objection", not "well formed".
    if (bytes.size() < 8 + kTrailer) return false;
    const std::uint8_t* trailer = bytes.data() + bytes.size() - kTrailer;
    const unsigned offsetSize = trailer[6];
    const std::uint64_t count = readBigEndian(trailer + 8, 8);
    const std::uint64_t table = readBigEndian(trailer + 24, 8);
    const std::uint64_t end = bytes.size() - kTrailer;
    // The order matters: offsetSize is known to be nonzero before the division, and table is known
    // to be at most end before the subtraction. Dividing avoids the overflow that count *
    // offsetSize could have.
    if (offsetSize < 1 || offsetSize > 8 || table > end || count > (end - table) / offsetSize) {
        return false;
    }
    std::uint64_t scanned = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = readBigEndian(bytes.data() + table + i * offsetSize, offsetSize);
        // From here on at is below table, so reading the marker stays within bytes.
        if (at >= table) continue;
        const std::uint8_t marker = bytes[at];
        const unsigned type = marker >> 4;
        if (type != 5 && type != 6) continue;
        // The low four bits hold a short length directly: 0x53 is a 3-byte string. The value 0x0F
        // means that the length follows as an integer object of type 1.
        std::uint64_t length = marker & 0x0F;
        std::uint64_t start = at + 1;
        if (length == 0x0F) {
            if (start >= table || (bytes[start] >> 4) != 1) continue;
            // The length's own size is a power of two. For 0x5F 0x10 0x14, lengthSize is 1, length
            // is 20 and the characters begin 3 bytes after the marker.
            const unsigned lengthSize = 1u << (bytes[start] & 0x0F);
            if (lengthSize > 8 || start + 1 + lengthSize > table) continue;
            length = readBigEndian(bytes.data() + start + 1, lengthSize);
            start += 1 + lengthSize;
        }
        const std::uint64_t unit = type == 6 ? 2 : 1;
        // Dividing the remaining space avoids overflow in length * unit: 10 bytes left allow at
        // most 5 UTF-16 units.
        if (length > (table - start) / unit) continue;
        scanned += length * unit;
        // Checked before the characters are read, so the inner loop visits at most table bytes
        // over the whole call, however many objects point at the same string.
        if (scanned > table) return true;
        for (std::uint64_t k = 0; k < length; ++k) {
            const std::uint8_t* c = bytes.data() + start + k * unit;
            // A UTF-16 unit is NUL only when both bytes are zero. The letter A is stored as 00 41
            // and must pass.
            if (c[0] == 0 && (unit == 1 || c[1] == 0)) return true;
        }
    }
    return false;
}

}  // namespace

// The argument's type selects the variant alternative, and type() casts the variant's index to
// Type. The alternatives of Storage and the enumerators of Type must therefore stay in the same
// order.
PlistValue PlistValue::dictionary(Dictionary entries) {
    return PlistValue(Storage(std::move(entries)));
}
PlistValue PlistValue::array(Array items) { return PlistValue(Storage(std::move(items))); }
PlistValue PlistValue::string(std::string text) { return PlistValue(Storage(std::move(text))); }
PlistValue PlistValue::integer(std::int64_t value) { return PlistValue(Storage(value)); }
PlistValue PlistValue::real(double value) { return PlistValue(Storage(value)); }
PlistValue PlistValue::boolean(bool value) { return PlistValue(Storage(value)); }
PlistValue PlistValue::data(Data bytes) { return PlistValue(Storage(std::move(bytes))); }
PlistValue PlistValue::date(PlistDate when) { return PlistValue(Storage(when)); }

// This getter and the ones below match the stored type exactly and convert nothing: an integer 1
// is neither a real nor a boolean.
std::optional<std::int64_t> PlistValue::asInteger() const {
    if (const auto* v = std::get_if<std::int64_t>(&value_)) return *v;
    return std::nullopt;
}

std::optional<double> PlistValue::asReal() const {
    if (const auto* v = std::get_if<double>(&value_)) return *v;
    return std::nullopt;
}

std::optional<bool> PlistValue::asBoolean() const {
    if (const auto* v = std::get_if<bool>(&value_)) return *v;
    return std::nullopt;
}

std::optional<PlistDate> PlistValue::asDate() const {
    if (const auto* v = std::get_if<PlistDate>(&value_)) return *v;
    return std::nullopt;
}

const PlistValue* PlistValue::find(std::string_view key) const {
    const Dictionary* dict = asDictionary();
    if (dict == nullptr) return nullptr;
    // The map's transparent comparison lets it search by string_view without building a string.
    // The returned pointer refers into the map and stays valid while that entry exists, even when
    // other keys are added.
    const auto it = dict->find(key);
    return it != dict->end() ? &it->second : nullptr;
}

void PlistValue::set(std::string key, PlistValue value) {
    if (Dictionary* dict = asDictionary()) dict->insert_or_assign(std::move(key), std::move(value));
}

std::optional<PlistValue> PlistValue::parse(std::span<const std::uint8_t> bytes) {
    // libplist takes a 32-bit length, so a longer input would be cut by the cast below.
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    const char* p = reinterpret_cast<const char*>(bytes.data());
    const auto length = static_cast<std::uint32_t>(bytes.size());
    plist_t root = nullptr;
    if (bytes.size() >= 8 && std::memcmp(p, "bplist00", 8) == 0) {
        // This has to come before plist_from_bin: an assertion inside libplist would end the
        // process and could not be reported as none.
        if (hasUnsafeStrings(bytes)) return std::nullopt;
        plist_from_bin(p, length, &root);
    } else {
        // Anything without the binary magic is tried as XML.
        plist_from_xml(p, length, &root);
    }
    // If libplist refuses the input, root stays null and fromNode returns none. Otherwise the node
    // tree is freed after the copy has been made.
    NodePtr owner(root);
    return fromNode(root, 0);
}

std::optional<PlistValue> PlistValue::readFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rbe");
    if (f == nullptr) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
        if (n > 0) {
            // Tested before appending, so a file of exactly the limit is still accepted and the
            // buffer never grows past it.
            if (bytes.size() + n > kMaxFileBytes) {
                ok = false;
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        // A short read means end of file or an error, and ferror tells them apart. When the size
        // is an exact multiple of the chunk, the next read returns 0 and ends the loop here.
        if (n < sizeof chunk) {
            ok = std::ferror(f) == 0;
            break;
        }
    }
    std::fclose(f);
    if (!ok) return std::nullopt;
    return parse(bytes);
}

std::vector<std::uint8_t> PlistValue::serialize(PlistFormat format) const {
    NodePtr root(toNode(*this));
    // The empty result signals failure, and writeFile then stops before creating a file.
    if (!root) return {};
    char* out = nullptr;
    std::uint32_t length = 0;
    if (format == PlistFormat::Binary) {
        plist_to_bin(static_cast<plist_t>(root.get()), &out, &length);
    } else {
        plist_to_xml(static_cast<plist_t>(root.get()), &out, &length);
    }
    std::vector<std::uint8_t> bytes;
    if (out != nullptr) {
        bytes.assign(reinterpret_cast<const std::uint8_t*>(out),
                     reinterpret_cast<const std::uint8_t*>(out) + length);
        // libplist allocated the buffer, so it goes back through the function that matches the
        // format, after its bytes have been copied.
        if (format == PlistFormat::Binary) {
            plist_to_bin_free(out);
        } else {
            plist_to_xml_free(out);
        }
    }
    return bytes;
}

bool PlistValue::writeFile(const std::string& path, PlistFormat format) const {
    const std::vector<std::uint8_t> bytes = serialize(format);
    if (bytes.empty()) return false;
    // The temporary file sits next to the target because rename cannot cross file systems.
    // mkostemp replaces the six X characters in place.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is simply repeated; ok and done are unchanged.
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 counts as failure, otherwise the loop could spin without progress. A
        // partial write just advances done.
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // mkostemp creates the file readable by its owner alone, so the mode is widened to 0644. fsync
    // comes before the rename so that the new name does not appear ahead of the data after a
    // crash.
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // close stands first in the expression so that it runs even after an earlier failure.
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    // On failure the temporary file is removed, and a file already at path keeps its old contents.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace platform
