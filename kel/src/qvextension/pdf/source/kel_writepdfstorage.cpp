/*
 * Holds the options for a new PDF file and chooses the storage that writes it. The create()
 * overloads for a path, a byte buffer or a ready output all lead to the last one, which picks the
 * linearized or the plain implementation. An output opened here is passed on as owned, while one
 * supplied by the caller is not.
 */
#include "kel/src/qvextension/pdf/public/kel_writepdfstorage.h"

#include <cstring>

#include "kel/src/framework/io/public/kel_bytearrayoutputstorage.h"
#include "kel/src/framework/io/public/kel_fileoutputstorage.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorageimpllinear.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorageimplnonlinear.h"

namespace kel {

namespace {

// Non-empty, and its terminating zero within the first units.
bool terminated(const std::uint16_t* text, int units) {
    // With 4 units, three characters and a zero pass, while four characters without a zero fail,
    // so the longest text is units - 1.
    if (text[0] == 0) return false;
    for (int i = 1; i < units; ++i) {
        if (text[i] == 0) return true;
    }
    return false;
}

}  // namespace

void KEL_WritePDFStorage::Option::Attribute::clear() {
    std::memset(name, 0, sizeof name);
    std::memset(value, 0, sizeof value);
}

// Compares up to the first zero, so whatever follows it does not matter. Two names that fill the
// array without a zero count as equal.
bool KEL_WritePDFStorage::Option::Attribute::same_name(const Attribute& other) const {
    for (int i = 0; i < name_units; ++i) {
        if (name[i] != other.name[i]) return false;
        if (name[i] == 0) return true;
    }
    return true;
}

bool KEL_WritePDFStorage::Option::Attribute::has_name(const char* ascii) const {
    for (int i = 0; i < name_units; ++i) {
        // The cast keeps a byte above 127 positive, so 0xE9 is compared as 233. A mismatch returns
        // before the loop can run past the end of a shorter ascii text.
        if (name[i] != static_cast<unsigned char>(ascii[i])) return false;
        if (ascii[i] == '\0') return true;
    }
    return false;
}

KEL_WritePDFStorage::Option::Option(KEL_Manager& manager)
    : creator_(manager), temp_dir_(manager), attributes_(manager) {
    // Temporary files go to the current directory unless the caller sets another.
    temp_dir_.assign(".");
}

KEL_WritePDFStorage::Option::Option(const Option& other)
    : creator_(other.creator_.manager()),
      temp_dir_(other.temp_dir_.manager()),
      attributes_(other.attributes_.manager()) {
    *this = other;
}

KEL_WritePDFStorage::Option& KEL_WritePDFStorage::Option::operator=(const Option& other) {
    creator_.assign(other.creator_);
    linearized_ = other.linearized_;
    total_page_num_ = other.total_page_num_;
    temp_dir_.assign(other.temp_dir_);
    // Only the list needs the guard against self-assignment; the strings are assigned either way.
    if (this != &other) attributes_ = other.attributes_;
    return *this;
}

// Refuses an empty or unterminated name or value, a full list, and a name already held. A second
// value for the same name is therefore dropped and the first stays; to change it, clear the list
// and add again.
bool KEL_WritePDFStorage::Option::add_attribute(const Attribute& attribute) {
    if (!terminated(attribute.name, Attribute::name_units) ||
        !terminated(attribute.value, Attribute::value_units) ||
        attributes_.size() >= max_attributes) {
        return false;
    }
    for (const Attribute& held : attributes_) {
        if (held.same_name(attribute)) return false;
    }
    return attributes_.push_back(attribute);
}

bool KEL_WritePDFStorage::Option::clear_attributes() {
    attributes_.clear();
    return true;
}

KEL_WritePDFStorage* KEL_WritePDFStorage::create(KEL_Manager& manager, const char* path) {
    return create(manager, path, Option(manager));
}

KEL_WritePDFStorage* KEL_WritePDFStorage::create(KEL_Manager& manager, const char* path,
                                                 const Option& option) {
    KEL_OutputStorage* output = KEL_FileOutputStorage::create(manager, path);
    // The output was opened here and the caller never sees it, so the storage is made its owner.
    return output != nullptr ? create(manager, output, option, true) : nullptr;
}

KEL_WritePDFStorage* KEL_WritePDFStorage::create(KEL_Manager& manager, unsigned char* buffer,
                                                 long length) {
    return create(manager, buffer, length, Option(manager));
}

KEL_WritePDFStorage* KEL_WritePDFStorage::create(KEL_Manager& manager, unsigned char* buffer,
                                                 long length, const Option& option) {
    // The output is built on the caller's buffer and length; the storage owns the output object.
    KEL_OutputStorage* output = KEL_ByteArrayOutputStorage::create(manager, buffer, length);
    return output != nullptr ? create(manager, output, option, true) : nullptr;
}

KEL_WritePDFStorage* KEL_WritePDFStorage::create(KEL_Manager& manager, KEL_OutputStorage* output) {
    return create(manager, output, Option(manager), false);
}

KEL_WritePDFStorage* KEL_WritePDFStorage::create(KEL_Manager& manager, KEL_OutputStorage* output,
                                                 const Option& option) {
    // The caller keeps ownership of the output and destroys it after the storage.
    return create(manager, output, option, false);
}

KEL_WritePDFStorage* KEL_WritePDFStorage::create(KEL_Manager& manager, KEL_OutputStorage* output,
                                                 const Option& option, bool owns) {
    // Checked before the choice, so neither implementation is given a null output.
    if (output == nullptr) return nullptr;
    if (option.is_linearized()) {
        return KEL_WritePDFStorageImplLinear::create(manager, output, option, owns);
    }
    return KEL_WritePDFStorageImplNonLinear::create(manager, output, option, owns);
}

}  // namespace kel
