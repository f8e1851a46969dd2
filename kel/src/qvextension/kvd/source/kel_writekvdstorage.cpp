/*
 * Builds the storage that writes a KVD document and holds the options it is built with. The
 * create() overloads fill in what the caller left out, a default Option or an output made from a
 * path or a buffer, and end in the overload with an ownership flag, which hands over to
 * KEL_WriteKVDStorageImpl. A null output gives a null storage. Attributes are checked as they are
 * added, not when the document is written.
 */
#include "kel/src/qvextension/kvd/public/kel_writekvdstorage.h"

#include <cstring>

#include "kel/src/framework/io/public/kel_bytearrayoutputstorage.h"
#include "kel/src/framework/io/public/kel_fileoutputstorage.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdstorageimpl.h"

namespace kel {

namespace {

constexpr int kNameUnits = 256;
constexpr int kTextUnits = 1025;

// Non-empty, and its terminating zero within the first units.
bool terminatedText(const std::uint16_t* text, int units) {
    if (text[0] == 0) return false;
    for (int i = 1; i < units; ++i) {
        if (text[i] == 0) return true;
    }
    return false;
}

}  // namespace

void KEL_WriteKVDStorage::Option::Attribute::clear() {
    // The cast limits the clearing to the library's entry; with name and value all zero, a shorter
    // text copied in later is already terminated.
    std::memset(static_cast<kvdlib::FMTLIBAttributeEntry*>(this), 0,
                sizeof(kvdlib::FMTLIBAttributeEntry));
    kind = 1;
}

KEL_WriteKVDStorage::Option::Option(KEL_Manager& manager)
    : creator_(manager), temp_dir_(manager), attributes_(manager) {
    temp_dir_.assign(".");
}

// The members need a manager before they can be assigned to, so they start on the other option's
// manager and operator= then copies the contents.
KEL_WriteKVDStorage::Option::Option(const Option& other)
    : creator_(other.creator_.manager()),
      temp_dir_(other.temp_dir_.manager()),
      attributes_(other.attributes_.manager()) {
    *this = other;
}

KEL_WriteKVDStorage::Option& KEL_WriteKVDStorage::Option::operator=(const Option& other) {
    creator_.assign(other.creator_);
    storage_type_ = other.storage_type_;
    temp_dir_.assign(other.temp_dir_);
    page_reverse_ = other.page_reverse_;
    same_size_ = other.same_size_;
    if (this != &other) attributes_ = other.attributes_;
    return *this;
}

bool KEL_WriteKVDStorage::Option::add_attribute(const Attribute& attribute) {
    // A name needs at least one unit and a zero within 256, so 255 units is the longest. Only kind
    // 2 has its value checked as text, up to 1024 units. Repeated names are accepted.
    if (!terminatedText(attribute.name, kNameUnits) ||
        (attribute.kind == 2 && !terminatedText(attribute.value.text, kTextUnits)) ||
        attributes_.size() >= max_attributes) {
        return false;
    }
    return attributes_.push_back(attribute);
}

bool KEL_WriteKVDStorage::Option::clear_attributes() {
    attributes_.clear();
    return true;
}

KEL_WriteKVDStorage* KEL_WriteKVDStorage::create(KEL_Manager& manager, const char* path) {
    return create(manager, path, Option(manager));
}

KEL_WriteKVDStorage* KEL_WriteKVDStorage::create(KEL_Manager& manager, const char* path,
                                                 const Option& option) {
    KEL_OutputStorage* output = KEL_FileOutputStorage::create(manager, path);
    // Nobody else holds the output made here, so the storage is told to own it; the overloads that
    // take an output pass false and leave it with the caller.
    return output != nullptr ? create(manager, output, option, true) : nullptr;
}

KEL_WriteKVDStorage* KEL_WriteKVDStorage::create(KEL_Manager& manager, unsigned char* buffer,
                                                 long length) {
    return create(manager, buffer, length, Option(manager));
}

KEL_WriteKVDStorage* KEL_WriteKVDStorage::create(KEL_Manager& manager, unsigned char* buffer,
                                                 long length, const Option& option) {
    KEL_OutputStorage* output = KEL_ByteArrayOutputStorage::create(manager, buffer, length);
    return output != nullptr ? create(manager, output, option, true) : nullptr;
}

KEL_WriteKVDStorage* KEL_WriteKVDStorage::create(KEL_Manager& manager, KEL_OutputStorage* output) {
    return create(manager, output, Option(manager), false);
}

KEL_WriteKVDStorage* KEL_WriteKVDStorage::create(KEL_Manager& manager, KEL_OutputStorage* output,
                                                 const Option& option) {
    return create(manager, output, option, false);
}

KEL_WriteKVDStorage* KEL_WriteKVDStorage::create(KEL_Manager& manager, KEL_OutputStorage* output,
                                                 const Option& option, bool owns) {
    if (output == nullptr) return nullptr;
    return KEL_WriteKVDStorageImpl::create(manager, output, option, owns);
}

}  // namespace kel
