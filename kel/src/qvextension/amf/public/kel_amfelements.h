#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_utility.h"
#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/qvextension/amf/public/kel_amfdef.h"

namespace kel {

class KEL_Engine;
class KEL_Header;
class KEL_InputStorage;
class KEL_OutputStorage;

// One element of the stream: little-endian 32-bit words at the storage's position.
class KEL_AMFElement : public KEL_Utility {
public:
    explicit KEL_AMFElement(KEL_Manager& manager) : KEL_Utility(manager) {}
    ~KEL_AMFElement() override = default;

    virtual bool dump(KEL_OutputStorage* storage) const = 0;
    // Leaves the position after the element.
    virtual bool restore(KEL_InputStorage* storage) = 0;
    virtual bool is_valid() const = 0;
};

// The 32-byte stream header.
class KEL_AMFHeader : public KEL_AMFElement {
public:
    static constexpr std::uint32_t magic = 0x464D4123;  // "#AMF" in stream order
    static constexpr std::uint32_t current_version = 0x00010000;
    static constexpr unsigned bytes = 32;

    explicit KEL_AMFHeader(KEL_Manager& manager) : KEL_AMFElement(manager) {}
    ~KEL_AMFHeader() override = default;
    static KEL_AMFHeader* create(KEL_Manager& manager) {
        return kel_construct<KEL_AMFHeader>(manager);
    }

    bool dump(KEL_OutputStorage* storage) const override;
    bool restore(KEL_InputStorage* storage) override;
    bool is_valid() const override;

    std::uint32_t version = current_version;
    std::uint32_t x_resolution = 0;
    std::uint32_t y_resolution = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t rotation = 0;
};

// The 16-byte stream trailer.
class KEL_AMFTrailer : public KEL_AMFElement {
public:
    static constexpr std::uint32_t magic = 0x23414D46;  // "FMA#" in stream order
    static constexpr unsigned bytes = 16;

    explicit KEL_AMFTrailer(KEL_Manager& manager) : KEL_AMFElement(manager) {}
    ~KEL_AMFTrailer() override = default;
    static KEL_AMFTrailer* create(KEL_Manager& manager) {
        return kel_construct<KEL_AMFTrailer>(manager);
    }

    bool dump(KEL_OutputStorage* storage) const override;
    bool restore(KEL_InputStorage* storage) override;
    bool is_valid() const override { return count != 0; }

    // Objects plus one for the header.
    std::uint32_t count = 0;
};

// One object: a 92-byte record and its data, padded to a multiple of 4 bytes.
class KEL_AMFObject : public KEL_AMFElement {
public:
    // The record's words, little-endian, in the order of the fields below from `type` to
    // `data_length`.
    static constexpr unsigned record_words = 23;
    static constexpr unsigned data_length_word = 22;
    explicit KEL_AMFObject(KEL_Manager& manager) : KEL_AMFElement(manager) {}
    ~KEL_AMFObject() override;
    KEL_AMFObject(const KEL_AMFObject&) = delete;
    KEL_AMFObject& operator=(const KEL_AMFObject&) = delete;
    static KEL_AMFObject* create(KEL_Manager& manager) {
        return kel_construct<KEL_AMFObject>(manager);
    }

    bool dump(KEL_OutputStorage* storage) const override;
    // At the trailer magic: steps back over it and gives false without a status.
    bool restore(KEL_InputStorage* storage) override;
    bool is_valid() const override;
    // Describes the object's data as an image.
    bool kel_header(KEL_Header& header) const;

    std::uint32_t type = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float a = 0;
    float b = 0;
    float c = 0;
    float d = 0;
    float e = 0;
    float f = 0;
    std::uint32_t bits = 0;
    std::uint32_t color_space = 0;
    std::uint32_t components[4] = {0, 0, 0, 0};
    std::uint32_t data_width = 0;
    std::uint32_t data_height = 0;
    std::uint32_t compression = 0;
    std::uint32_t row_bytes = 0;
    std::uint32_t data_length = 0;
    // Delivers the data of image, mask and thumbnail objects (and a palette's header).
    KEL_Engine* data_source = nullptr;
    // Palette and dictionary bytes read from a stream; owned.
    unsigned char* data_buffer = nullptr;

private:
    bool read_record(KEL_InputStorage* storage);
    bool restore_window(KEL_InputStorage* storage);
    bool restore_buffer(KEL_InputStorage* storage);
    KEL_Engine* inflated_jpeg(KEL_InputStorage* window, const KEL_Header& jpeg);
    bool dump_data(KEL_OutputStorage* storage) const;
    bool dump_palette(KEL_OutputStorage* storage) const;
    bool is_valid_image() const;
    bool is_valid_color_layer() const;
    bool is_valid_palette() const;
    bool is_valid_dictionary() const;
};

// The objects of one stream, owned.
class KEL_AMFObjectVector {
public:
    explicit KEL_AMFObjectVector(KEL_Manager& manager) : objects_(manager) {}
    ~KEL_AMFObjectVector();
    KEL_AMFObjectVector(const KEL_AMFObjectVector&) = delete;
    KEL_AMFObjectVector& operator=(const KEL_AMFObjectVector&) = delete;

    // A zeroed object appended; null when it cannot be had.
    KEL_AMFObject* push_back_new_object();
    // Destroys the object at position and closes the gap; gives position.
    unsigned long erase(unsigned long position);
    void pop_back();
    unsigned long size() const { return objects_.size(); }
    bool empty() const { return objects_.size() == 0; }
    KEL_AMFObject* operator[](unsigned long i) const { return objects_[i]; }

private:
    KEL_Vector<KEL_AMFObject*> objects_;
};

}  // namespace kel
