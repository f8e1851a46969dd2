#pragma once

namespace kel {

class KEL_Status;

// Where a job's failures are recorded.
class KEL_ErrorHandler {
public:
    // Records with an empty file name and line 0; the message takes the function's place.
    virtual void status(unsigned int code, const char* message);
    // function: the class-qualified name followed by "()"; file: the reporting source path.
    virtual void status(unsigned int code, const char* function, const char* file,
                        unsigned int line) = 0;
    virtual const KEL_Status& status() const = 0;
    virtual void clear_status() = 0;
    virtual ~KEL_ErrorHandler() = default;
};

}  // namespace kel
