#pragma once

namespace kel {

// Lock interface of objects that can be shared between readers.
class KEL_Lockable {
public:
    virtual ~KEL_Lockable() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
    virtual bool try_lock() = 0;
};

// Stands in for a real lock over an object nobody shares.
class KEL_DummyLock : public KEL_Lockable {
public:
    void lock() override {}
    void unlock() override {}
    bool try_lock() override { return true; }
};

}  // namespace kel
