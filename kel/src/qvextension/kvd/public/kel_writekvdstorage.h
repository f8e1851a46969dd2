/*
 * Declares the storage that gathers pages into one KVD document, and the document-wide options it
 * is made with. The create forms accept a path, a caller's buffer or another output storage, with
 * or without options. Attributes are held as ready-made writer entries, so the list can go to the
 * writer without conversion.
 */
#pragma once

#include <cstdint>

#include "kel/src/framework/container/public/kel_basicstring.h"
#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/io/public/kel_writemultipagestorage.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/fmtlib_kvd.h"

namespace kel {

// The multi-page output storage of KVD documents: one document per storage, started when the
// storage is made and ended when its last holder lets go.
class KEL_WriteKVDStorage : public KEL_WriteMultiPageStorage {
public:
    class Option {
    public:
        // With file, the working storage keeps its temporary files in a folder of its own; with
        // memory it has no such folder.
        enum StorageType : std::int32_t { memory = 0, file = 1 };
        static constexpr std::size_t max_attributes = 100;

        // One document attribute, laid out as an entry of the writer's attribute list.
        struct Attribute : kvdlib::FMTLIBAttributeEntry {
            // Every entry starts cleared, so a caller sets only the fields it needs.
            Attribute() { clear(); }
            void clear();
        };

        explicit Option(KEL_Manager& manager);
        Option(const Option& other);
        Option& operator=(const Option& other);
        virtual ~Option() = default;

        const KEL_BasicString<char>& creator() const { return creator_; }
        // Hands on the result of the string's assign, so a failed copy shows here and nowhere
        // else.
        bool creator(const char* text) { return creator_.assign(text); }
        StorageType storage_type() const { return storage_type_; }
        void storage_type(StorageType type) { storage_type_ = type; }
        const KEL_BasicString<char>& temp_dir() const { return temp_dir_; }
        bool temp_dir(const char* path) { return temp_dir_.assign(path); }
        bool page_reverse() const { return page_reverse_; }
        void page_reverse(bool value) { page_reverse_ = value; }
        bool same_size() const { return same_size_; }
        void same_size(bool value) { same_size_ = value; }
        const KEL_Vector<Attribute>& attributes() const { return attributes_; }
        bool add_attribute(const Attribute& attribute);
        bool clear_attributes();

    private:
        KEL_BasicString<char> creator_;
        StorageType storage_type_ = memory;
        KEL_BasicString<char> temp_dir_;
        bool page_reverse_ = false;
        bool same_size_ = false;
        KEL_Vector<Attribute> attributes_;
    };

    using KEL_WriteMultiPageStorage::KEL_WriteMultiPageStorage;

    // The caller holds the result and must let go of it, but sinks made over it hold it too: the
    // document ends when the last of them is gone.
    static KEL_WriteKVDStorage* create(KEL_Manager& manager, const char* path);
    static KEL_WriteKVDStorage* create(KEL_Manager& manager, const char* path,
                                       const Option& option);
    static KEL_WriteKVDStorage* create(KEL_Manager& manager, unsigned char* buffer, long length);
    static KEL_WriteKVDStorage* create(KEL_Manager& manager, unsigned char* buffer, long length,
                                       const Option& option);
    static KEL_WriteKVDStorage* create(KEL_Manager& manager, KEL_OutputStorage* output);
    static KEL_WriteKVDStorage* create(KEL_Manager& manager, KEL_OutputStorage* output,
                                       const Option& option);
    static KEL_WriteKVDStorage* create(KEL_Manager& manager, KEL_OutputStorage* output,
                                       const Option& option, bool owns);
};

// Attribute may add functions but no fields and no virtual functions: either would change the
// entry's size, and the writer would step through the list at the wrong distance.
static_assert(sizeof(KEL_WriteKVDStorage::Option::Attribute) ==
                  sizeof(kvdlib::FMTLIBAttributeEntry),
              "attributes go to the writer as they are");

}  // namespace kel
