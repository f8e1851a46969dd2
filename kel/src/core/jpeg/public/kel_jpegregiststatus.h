#pragma once

namespace kel {

class KEL_Manager;

// The one place where a codec result becomes a library status.
class KEL_JPEGRegistStatus {
public:
    // Records the status of result (nothing for success, memory, not-JPEG and marker-in-data)
    // with text as the function text.
    static void regist_error(KEL_Manager& manager, int result, const char* text);
    // The same with the text prefix + method, built in the job's memory; when the text cannot
    // grow, the shorter text is used.
    static void regist_error(KEL_Manager& manager, int result, const char* prefix,
                             const char* method);
    // The status code recorded for result (0 for none).
    static unsigned int status_code(int result);
};

}  // namespace kel
