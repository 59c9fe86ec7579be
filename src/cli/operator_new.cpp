// The global operator new and delete of a program linked with an allocator
// library (cmake/QuorvelAllocator.cmake), every form of them that C++17 has.
// mimalloc's own operator new ends the process when memory runs out, where
// the C++ one throws std::bad_alloc; these allocate through malloc (and its
// aligned form), which the library provides, call the new handler where that
// fails, as the C++ ones do (main()'s notes the failure), and throw, so that
// the run driver reports the failure and every cleanup on the way runs. Each
// delete frees through free, to match.
#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef _WIN32
#include <malloc.h>
#endif

namespace {

// The size a block of `size` bytes takes: malloc gives none for 0.
std::size_t at_least_one(std::size_t size) { return size == 0 ? 1 : size; }

bool is_aligned(const void* memory, std::size_t boundary) {
    return reinterpret_cast<std::uintptr_t>(memory) % boundary == 0;
}

void* aligned_block(std::size_t size, std::size_t boundary) noexcept {
#ifdef _WIN32
    return _aligned_malloc(size, boundary);
#else
    void* memory = nullptr;
    return posix_memalign(&memory, boundary < sizeof(void*) ? sizeof(void*) : boundary, size) == 0
               ? memory
               : nullptr;
#endif
}

void free_aligned(void* memory) noexcept {
#ifdef _WIN32
    _aligned_free(memory);
#else
    std::free(memory);
#endif
}

// mimalloc 2.0.9 (Debian 12's) hands out blocks of its small size classes,
// up to 1 KiB, misaligned for alignments of 256 and more where the size is a
// multiple of the alignment (microsoft/mimalloc#700). Such a block is given
// back and one above those classes taken, which that version aligns; a
// block misaligned still counts as no memory.
constexpr std::size_t largest_small_block = 1024;

void* aligned(std::size_t size, std::align_val_t alignment) noexcept {
    const auto boundary = static_cast<std::size_t>(alignment);
    void* memory = aligned_block(at_least_one(size), boundary);
    if (memory == nullptr || is_aligned(memory, boundary)) {
        return memory;
    }
    free_aligned(memory);
    memory = aligned_block(size > largest_small_block ? size : largest_small_block + 1, boundary);
    if (memory != nullptr && !is_aligned(memory, boundary)) {
        free_aligned(memory);
        return nullptr;
    }
    return memory;
}

// Allocates through `allocate` until it succeeds, calling the new handler
// after each failure; without a handler, throws.
template <typename Allocate>
void* allocate_or_throw(Allocate allocate) {
    for (;;) {
        if (void* memory = allocate()) {
            return memory;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate_or_throw([size] { return std::malloc(at_least_one(size)); });
}

void* operator new[](std::size_t size) { return ::operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t& /*unused*/) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
    return ::operator new(size, nothrow);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_or_throw([size, alignment] { return aligned(size, alignment); });
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
    return ::operator new(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t& /*unused*/) noexcept {
    try {
        return ::operator new(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t& nothrow) noexcept {
    return ::operator new(size, alignment, nothrow);
}

void operator delete(void* memory) noexcept { std::free(memory); }

void operator delete[](void* memory) noexcept { std::free(memory); }

void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }

void operator delete[](void* memory, std::size_t /*size*/) noexcept { std::free(memory); }

void operator delete(void* memory, const std::nothrow_t& /*unused*/) noexcept { std::free(memory); }

void operator delete[](void* memory, const std::nothrow_t& /*unused*/) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::align_val_t /*alignment*/) noexcept {
    free_aligned(memory);
}

void operator delete[](void* memory, std::align_val_t /*alignment*/) noexcept {
    free_aligned(memory);
}

void operator delete(void* memory, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
    free_aligned(memory);
}

void operator delete[](void* memory, std::size_t /*size*/,
                       std::align_val_t /*alignment*/) noexcept {
    free_aligned(memory);
}

void operator delete(void* memory, std::align_val_t /*alignment*/,
                     const std::nothrow_t& /*unused*/) noexcept {
    free_aligned(memory);
}

void operator delete[](void* memory, std::align_val_t /*alignment*/,
                       const std::nothrow_t& /*unused*/) noexcept {
    free_aligned(memory);
}
