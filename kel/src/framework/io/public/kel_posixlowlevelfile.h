#pragma once

#include "kel/src/framework/io/public/kel_posixlowlevelio.h"

namespace kel {

class KEL_File {
public:
    enum OpenMode { read_mode = 1, write_mode = 2 };
    virtual ~KEL_File() = default;
};

// Opens paths on the descriptor layer, always with close-on-exec.
class KEL_PosixLowLevelFile : public KEL_PosixLowLevelIO, public KEL_File {
public:
    using KEL_PosixLowLevelIO::KEL_PosixLowLevelIO;

    // Closes what was open first. Read mode gives the file size (directories are refused),
    // write mode creates or empties the file (0644 less the process mask) and gives 0; -1 on
    // failure, with errno of the failing call.
    long long open(const char* path, int mode);
    // The path in the current locale's multibyte form, which must stay below 4096 bytes.
    long long open(const wchar_t* path, int mode);
};

}  // namespace kel
