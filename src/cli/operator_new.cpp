// The global operator new and delete of a program linked with an allocator
// library (cmake/QuorvelAllocator.cmake). mimalloc's own operator new ends the
// process when memory runs out, where the C++ one throws std::bad_alloc; this
// one allocates through malloc, which the library provides, and throws, so
// that the run driver reports the failure and every cleanup on the way runs.
// Each delete frees through free, to match.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size) {
    for (;;) {
        if (void* memory = std::malloc(size == 0 ? 1 : size)) {
            return memory;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void* operator new[](std::size_t size) { return ::operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t& /*unused*/) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t& /*unused*/) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* memory) noexcept { std::free(memory); }

void operator delete[](void* memory) noexcept { std::free(memory); }

void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }

void operator delete[](void* memory, std::size_t /*size*/) noexcept { std::free(memory); }

void operator delete(void* memory, const std::nothrow_t& /*unused*/) noexcept { std::free(memory); }

void operator delete[](void* memory, const std::nothrow_t& /*unused*/) noexcept {
    std::free(memory);
}
