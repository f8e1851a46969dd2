/*
 * Allocation calls go to memory_, and a null result becomes a not-enough-memory status in
 * handler_, which clear() hands out and resets. end() returns an object's memory through
 * deallocate(), so live_blocks() falls with it. The workflow and engine calls give fixed failure
 * answers and set no status.
 */
#include "kel/src/framework/testing/kel_testmanager.h"

#include <cstdio>

#include "kel/src/framework/base/public/kel_object.h"

namespace kel::testing {

TestManager::TestManager() : handler_(this) {}

void* TestManager::allocate(unsigned long size) {
    void* p = memory_.allocate(size);
    if (p == nullptr) {
        // Large enough for any size: 20 digits make a text of 64 characters here and 65 in
        // callocate().
        char message[100];
        std::snprintf(message, sizeof message, "TestManager::allocate() - %llu [bytes] required.",
                      static_cast<unsigned long long>(size));
        status(KEL_ERROR_NOT_ENOUGH_MEMORY, message, __FILE__, __LINE__);
    }
    return p;
}

void* TestManager::callocate(unsigned long size) {
    void* p = memory_.callocate(size);
    if (p == nullptr) {
        char message[100];
        std::snprintf(message, sizeof message, "TestManager::callocate() - %llu [bytes] required.",
                      static_cast<unsigned long long>(size));
        status(KEL_ERROR_NOT_ENOUGH_MEMORY, message, __FILE__, __LINE__);
    }
    return p;
}

void TestManager::deallocate(void* p) { memory_.deallocate(p); }

void TestManager::status(unsigned int code, const char* function, const char* file,
                         unsigned int line) {
    handler_.status(code, function, file, line);
}

const KEL_Status& TestManager::status() const { return handler_.status(); }

void TestManager::clear_status() { handler_.clear_status(); }

bool TestManager::clear() {
    KEL_Status out(*this);
    return clear(out);
}

bool TestManager::clear(KEL_Status& out) {
    // Copied before the reset, which would otherwise lose it. The status is gone afterwards
    // whatever the result: a warning gives true, an error false.
    out = handler_.status();
    handler_.clear_status();
    return (out.ext_code() & KEL_ERROR) == 0;
}

bool TestManager::fill(KEL_DstBuffer*) { return false; }

bool TestManager::fill_skip(KEL_DstBuffer*) { return false; }

KEL_DstBuffer* TestManager::dst_buffer() { return nullptr; }

unsigned long TestManager::default_block_bytes() const { return 0; }

bool TestManager::thread(void (*)(void*), void*) { return false; }

KEL_Engine* TestManager::add(KEL_Engine*, KEL_DstBuffer*) { return nullptr; }

bool TestManager::erase(KEL_Engine*) { return false; }

KEL_Engine* TestManager::find(const KEL_DstBuffer*) const { return nullptr; }

bool TestManager::depend(const KEL_Object* p, const KEL_Object* q) {
    depends_.emplace_back(p, q);
    return true;
}

bool TestManager::end(KEL_Object* object) {
    if (object == nullptr) {
        status(KEL_ERROR_INVALID_PARAM, "TestManager::end()", __FILE__, __LINE__);
        return false;
    }
    // Runs while the object is still whole. A false result is passed on but does not stop the
    // destruction.
    const bool terminated = object->terminate();
    // Finds the start of the complete object, which can differ from object when KEL_Object is not
    // its first base. It needs the live dynamic type, so it must precede the destructor call.
    void* whole = dynamic_cast<void*>(object);
    object->~KEL_Object();
    deallocate(whole);
    return terminated;
}

}  // namespace kel::testing
