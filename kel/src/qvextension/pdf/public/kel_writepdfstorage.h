/*
 * Defines the settings of a PDF file and the factory calls that open its storage on a path, a
 * memory buffer or an existing output. An Option is filled first and passed to create(), which
 * starts the file, so the settings have to be complete by then. Pages are added afterwards through
 * engines that receive the storage.
 */
#pragma once

#include <cstdint>

#include "kel/src/framework/container/public/kel_basicstring.h"
#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/io/public/kel_writemultipagestorage.h"

namespace kel {

// The multi-page output storage of PDF files: the file is started when the storage is made and
// ended when its last holder (the sink of the last page) lets it go.
class KEL_WritePDFStorage : public KEL_WriteMultiPageStorage {
public:
    class Option {
    public:
        // The storage core sizes its custom_ table with this value and gives custom_list_ one slot
        // more, so a change here changes both.
        static constexpr std::size_t max_attributes = 100;

        // A document attribute: UTF-16 name and value in host order, each zero-terminated.
        // "%Title", "%Subject", "%Keywords" and "%Author" are the standard entries.
        struct Attribute {
            // The final zero counts, so a name has at most 255 units of text.
            static constexpr int name_units = 256;
            // Leaves room for 1024 units of text and the zero.
            static constexpr int value_units = 1025;
            // The arrays have no initialisers, so they must be cleared before they can be read as
            // zero-terminated text.
            Attribute() { clear(); }
            void clear();
            bool same_name(const Attribute& other) const;
            bool has_name(const char* ascii) const;

            std::uint16_t name[name_units];
            std::uint16_t value[value_units];
        };

        explicit Option(KEL_Manager& manager);
        Option(const Option& other);
        Option& operator=(const Option& other);
        virtual ~Option() = default;

        const KEL_BasicString<char>& creator() const { return creator_; }
        // Returns false when the text cannot be copied. Length is not judged here: 256 characters
        // are accepted, but starting the plain file then fails.
        bool creator(const KEL_BasicString<char>& text) { return creator_.assign(text); }
        bool is_linearized() const { return linearized_; }
        void is_linearized(bool value) { linearized_ = value; }
        std::uint32_t total_page_num() const { return total_page_num_; }
        void total_page_num(std::uint32_t value) { total_page_num_ = value; }
        const KEL_BasicString<char>& temp_dir() const { return temp_dir_; }
        bool temp_dir(const KEL_BasicString<char>& path) { return temp_dir_.assign(path); }
        const KEL_Vector<Attribute>& attributes() const { return attributes_; }
        // False for an empty or unterminated name or value, for a name already in the list
        // whatever its value, and when max_attributes are held.
        bool add_attribute(const Attribute& attribute);
        bool clear_attributes();

    private:
        KEL_BasicString<char> creator_;
        bool linearized_ = false;
        std::uint32_t total_page_num_ = 0;
        KEL_BasicString<char> temp_dir_;
        KEL_Vector<Attribute> attributes_;
    };

    using KEL_WriteMultiPageStorage::KEL_WriteMultiPageStorage;

    static KEL_WritePDFStorage* create(KEL_Manager& manager, const char* path);
    static KEL_WritePDFStorage* create(KEL_Manager& manager, const char* path,
                                       const Option& option);
    static KEL_WritePDFStorage* create(KEL_Manager& manager, unsigned char* buffer, long length);
    static KEL_WritePDFStorage* create(KEL_Manager& manager, unsigned char* buffer, long length,
                                       const Option& option);
    // The caller keeps the output, which must outlive the storage and is destroyed by the caller
    // afterwards.
    static KEL_WritePDFStorage* create(KEL_Manager& manager, KEL_OutputStorage* output);
    static KEL_WritePDFStorage* create(KEL_Manager& manager, KEL_OutputStorage* output,
                                       const Option& option);
    static KEL_WritePDFStorage* create(KEL_Manager& manager, KEL_OutputStorage* output,
                                       const Option& option, bool owns);
};

}  // namespace kel
