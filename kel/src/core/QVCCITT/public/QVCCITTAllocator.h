#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

// Root of the CCITT library's class tree.
class QVCCITTBasicTypes {};

// Memory of the CCITT library's components.
class QVCCITTAllocator : public QVCCITTBasicTypes {
public:
    virtual ~QVCCITTAllocator() = default;
    virtual void* alloc(std::size_t size) = 0;
    virtual void free(void* pointer) = 0;
    virtual void* calloc(std::size_t size);

    static void clear(void* pointer, std::size_t size);
    // One process-wide default allocator, made on first use.
    static QVCCITTAllocator* default_allocator();
};

// Array new and delete.
class QVCCITTDefaultAllocator : public QVCCITTAllocator {
public:
    void* alloc(std::size_t size) override;
    void free(void* pointer) override;
};

// A null allocator means the default one; failures, thrown ones included, give null.
void* QVCCITTAlloc(QVCCITTAllocator* allocator, std::size_t size);
void* QVCCITTCalloc(QVCCITTAllocator* allocator, std::size_t size);
void QVCCITTFree(QVCCITTAllocator* allocator, void* pointer);

// Constructs a T in memory of the allocator; null when the memory cannot be had.
template <class T, class... Args>
T* QVCCITTNew(QVCCITTAllocator* allocator, Args&&... args) {
    void* memory = QVCCITTAlloc(allocator, sizeof(T));
    return memory == nullptr ? nullptr : new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void QVCCITTDelete(QVCCITTAllocator* allocator, T* object) {
    if (object != nullptr) {
        object->~T();
        QVCCITTFree(allocator, object);
    }
}

// Standard-container adaptor; allocate() throws std::bad_alloc like the standard one, so
// every container operation of the library runs inside a try block.
template <class T>
class QVCCITTSTDAllocator {
public:
    using value_type = T;

    QVCCITTSTDAllocator() = default;
    explicit QVCCITTSTDAllocator(QVCCITTAllocator* allocator) : allocator(allocator) {}
    template <class U>
    QVCCITTSTDAllocator(const QVCCITTSTDAllocator<U>& other) : allocator(other.allocator) {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_alloc();
        }
        void* memory = QVCCITTAlloc(allocator, n * sizeof(T));
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, std::size_t) { QVCCITTFree(allocator, pointer); }

    template <class U>
    bool operator==(const QVCCITTSTDAllocator<U>& other) const {
        return allocator == other.allocator;
    }

    QVCCITTAllocator* allocator = nullptr;
};

template <class T>
using QVCCITTVector = std::vector<T, QVCCITTSTDAllocator<T>>;

// Shared ownership of one object made with an allocator; the owner count lives in memory of
// the same allocator.
template <class T>
class QVCCITTSmartPointer {
public:
    QVCCITTSmartPointer() = default;
    // Takes ownership of object (made with QVCCITTNew and allocator); empty when object is null
    // or the counter cannot be had (the object is then destroyed).
    QVCCITTSmartPointer(QVCCITTAllocator* allocator, T* object) : allocator(allocator) {
        if (object == nullptr) {
            return;
        }
        void* count = QVCCITTAlloc(allocator, sizeof(Count));
        if (count == nullptr) {
            QVCCITTDelete(allocator, object);
            return;
        }
        owners = new (count) Count(1);
        this->object = object;
    }
    QVCCITTSmartPointer(const QVCCITTSmartPointer& other)
        : allocator(other.allocator), object(other.object), owners(other.owners) {
        if (owners != nullptr) {
            owners->fetch_add(1, std::memory_order_relaxed);
        }
    }
    QVCCITTSmartPointer& operator=(const QVCCITTSmartPointer& other) {
        if (this != &other) {
            QVCCITTSmartPointer copy(other);
            release();
            std::swap(allocator, copy.allocator);
            std::swap(object, copy.object);
            std::swap(owners, copy.owners);
        }
        return *this;
    }
    ~QVCCITTSmartPointer() { release(); }

    void release() {
        if (owners != nullptr && owners->fetch_sub(1, std::memory_order_acq_rel) == 1) {
            QVCCITTDelete(allocator, object);
            QVCCITTDelete(allocator, owners);
        }
        object = nullptr;
        owners = nullptr;
    }

    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    T* get() const { return object; }

    QVCCITTAllocator* allocator = nullptr;
    T* object = nullptr;
    // Atomic: the decoders' shared tables are owned from any thread.
    using Count = std::atomic<std::uint64_t>;
    Count* owners = nullptr;
};
