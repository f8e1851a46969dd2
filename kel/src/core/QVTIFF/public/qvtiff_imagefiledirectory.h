#pragma once

#include "kel/src/core/QVTIFF/public/qvtiff_imagefileheader.h"
#include "kel/src/core/QVTIFF/public/qvtiff_tag.h"

// One image file directory: its tags in directory order and the link to the next one.
class QVTIFF_ImageFileDirectory : public QVTIFF_Base {
public:
    QVTIFF_ImageFileDirectory(unsigned long growth_step, QVTIFF_Allocator* allocator);
    ~QVTIFF_ImageFileDirectory() override;

    // Value-storage forms: the storage stands at the directory, or where it is to be written.
    QVTIFF_Status read(QVTIFF_ValueInputStorage& storage);
    // Follows the chain n times from the directory at the current position.
    QVTIFF_Status skip(QVTIFF_ValueInputStorage& storage, unsigned int n);
    QVTIFF_Status write(QVTIFF_ValueOutputStorage& storage);
    bool put_next_ifd_offset(QVTIFF_ValueOutputStorage& storage, unsigned int offset);
    bool put_strip_offset(QVTIFF_ValueOutputStorage& storage, unsigned long index,
                          unsigned int value);
    bool put_strip_byte_count(QVTIFF_ValueOutputStorage& storage, unsigned long index,
                              unsigned int value);
    // Rewrites element index of a LONG tag where write() put it.
    bool put_array_value(QVTIFF_ValueOutputStorage& storage, unsigned short tag,
                         unsigned long index, unsigned int value);

    // Byte-order forms over a plain storage.
    QVTIFF_Status read(QVTIFF_InputStorage& storage, QVTIFF_ImageFileHeader::ByteOrder order);
    QVTIFF_Status write(QVTIFF_OutputStorage& storage, QVTIFF_ImageFileHeader::ByteOrder order);
    bool put_next_ifd_offset(QVTIFF_OutputStorage& storage, unsigned int offset,
                             QVTIFF_ImageFileHeader::ByteOrder order);
    bool put_strip_offset(QVTIFF_OutputStorage& storage, unsigned long index, unsigned int value,
                          QVTIFF_ImageFileHeader::ByteOrder order);
    bool put_strip_byte_count(QVTIFF_OutputStorage& storage, unsigned long index,
                              unsigned int value, QVTIFF_ImageFileHeader::ByteOrder order);
    // Made through the directory's allocator; null on failure (status -10 or -2).
    QVTIFF_ValueInputStorage* create_value_input_storage(QVTIFF_InputStorage& storage,
                                                         QVTIFF_ImageFileHeader::ByteOrder order);
    QVTIFF_ValueOutputStorage* create_value_output_storage(QVTIFF_OutputStorage& storage,
                                                           QVTIFF_ImageFileHeader::ByteOrder order);

    // Takes the tag on success; a repeated tag number is kept with status -50.
    bool push_tag(QVTIFF_Tag* tag);
    QVTIFF_Tag* get_tag(unsigned short tag) const;
    QVTIFF_Tag* get_tag_at(unsigned long index) const;
    bool erase_tag(unsigned short tag);
    void init();
    void destroy_tags();
    bool expand_tags();

    // Steps of read and write.
    QVTIFF_Status get_ntags(QVTIFF_ValueInputStorage& storage, unsigned short& n);
    QVTIFF_Status read_tags(QVTIFF_ValueInputStorage& storage, unsigned short n);
    QVTIFF_Status read_values(QVTIFF_ValueInputStorage& storage);
    QVTIFF_Status write_tags(QVTIFF_ValueOutputStorage& storage);
    QVTIFF_Status write_values(QVTIFF_ValueOutputStorage& storage);

    unsigned short n_tags() const { return n_tags_; }
    unsigned int next_ifd_offset() const { return next_ifd_offset_; }

private:
    QVTIFF_Status read_tag_entry(QVTIFF_ValueInputStorage& storage);
    QVTIFF_Status read_next_link(QVTIFF_ValueInputStorage& storage);
    QVTIFF_Status skip_one(QVTIFF_ValueInputStorage& storage);
    template <class Operation>
    auto with_output_storage(QVTIFF_OutputStorage& storage, QVTIFF_ImageFileHeader::ByteOrder order,
                             Operation operation);

    QVTIFF_Tag** tags_ = nullptr;
    unsigned short n_tags_ = 0;
    unsigned long capacity_ = 0;
    unsigned long growth_step_;
    unsigned int next_ifd_offset_ = 0;
    unsigned int next_ifd_field_position_ = 0;
};
