#pragma once

namespace kel {

// Streams that keep a memory window over another stream.
class KEL_Bufferable {
public:
    virtual ~KEL_Bufferable() = default;
    virtual long buffer_size() const = 0;
    // The size in force afterwards.
    virtual long set_buffer_size(long n) = 0;
    virtual bool flush() = 0;
};

}  // namespace kel
