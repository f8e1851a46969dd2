#pragma once

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdkelallocator.h"
#include "kel/src/qvextension/kvd/public/kel_wrappedpointer.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdoption.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdstorage.h"

namespace kel {

class KEL_Header;

// The KVD storage at work: owns one KVD writer for its whole life and moves each page and its
// thumbnail through it into the output storage.
class KEL_WriteKVDStorageImpl : public KEL_WriteKVDStorage {
public:
    enum State : int { made = 0, task_init = 1, file_init = 2, task_end = 9999 };
    // A document may not grow past this size.
    static constexpr long long max_document_bytes = 0x7C000000;

    explicit KEL_WriteKVDStorageImpl(KEL_Manager& manager);

    static KEL_WriteKVDStorageImpl* create(KEL_Manager& manager, KEL_OutputStorage* output,
                                           const Option& option, bool owns);

    bool terminate() override;
    bool end_page() override;
    using KEL_WriteKVDStorage::start_page;
    virtual bool start_page(const KEL_Header* header, const KEL_WriteKVDOption* option);
    virtual bool initiate(KEL_OutputStorage* output, const Option& option, bool owns);

    bool start_file();
    bool end_file();
    bool start_thumbnail(const KEL_Header* header);
    int get_data(void*& data, long& length);
    int put_data(void* data, long length);
    int end_data();
    long get_input_buf_size();
    int get_write_data();
    int convert_get_data(void* data, long length, int code);

    void state_task_init() { state_ = task_init; }
    void state_file_init() { state_ = file_init; }
    bool state_is_file_init() const { return state_ == file_init; }
    void state_task_end() { state_ = task_end; }
    bool state_is_task_init() const { return state_ == task_init; }

    // The folder of this storage's temporary files (storage type 1), empty otherwise.
    const KEL_BasicString<char>& temp_folder() const { return temp_folder_; }

private:
    // The arguments of the writer's initPage.
    struct PageBlock {
        int kind;
        long long data_size;
        int dims[2];
        int channels;
        int bits;
        int colour;
        int compression;
        float resolution[2];
        int size[2];
        int rotate;
        int offset[2];
        int margin[2];
        float zoom[2];
        int ocr_flag;
        char* ocr_file;
        int ocr_code;
        int ocr_flag2;
        int amf_mode;
    };

    bool make_writer();
    bool make_temp_folder();
    void remove_temp_folder();
    int init_page();
    bool write_document_end();
    bool fail(unsigned int code, const char* where);

    Option option_;
    PageBlock* page_ = nullptr;
    kvdlib::FmtLibKvd* writer_ = nullptr;
    int state_ = made;
    kvdlib::KVD_KELAllocator allocator_;
    bool page_written_ = false;
    KEL_WrappedPointer<char>* instance_text_ = nullptr;
    KEL_BasicString<char> temp_folder_;
};

}  // namespace kel
