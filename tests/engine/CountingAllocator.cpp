/*
 * Replaces the global allocation functions and passes each call on to glibc's allocator, counting
 * it first if the calling thread is between begin and end. The flag and both counters are
 * thread-local, so heap calls on other threads leave the result alone. The operators call the
 * glibc entry points directly and not the malloc and free defined here, otherwise each new or
 * delete would count twice.
 */
#include "CountingAllocator.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// glibc's own allocator, underneath the replacements below.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
// Plain thread-locals with constant initialisation: touching them never allocates.
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local long frees = 0;

inline void countAllocation() noexcept
{
    if (counting)
        ++allocations;
}

// Freeing a null pointer does no heap work, so it is not counted.
inline void countFree (void* p) noexcept
{
    if (counting && p != nullptr)
        ++frees;
}

// A zero-byte new must still return a usable non-null pointer, so at least one byte is requested.
void* allocate (std::size_t size)
{
    countAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    if (void* p = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Serves aligned blocks too, since glibc's free accepts memory from memalign.
void release (void* p) noexcept
{
    countFree (p);
    __libc_free (p);
}
} // namespace

namespace alloccount
{
// Starts from zero each time, so sections cannot be nested: an inner begin discards the outer
// counts.
void begin() noexcept
{
    allocations = 0;
    frees = 0;
    counting = true;
}

// Must run on the thread that called begin, as it reads that thread's counters.
Counts end() noexcept
{
    counting = false;
    return { allocations, frees };
}
} // namespace alloccount

extern "C"
{
void* malloc (size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t n, size_t size)
{
    countAllocation();
    return __libc_calloc (n, size);
}

// Counts as one allocation and no free, even when the block moves and the old one is released.
void* realloc (void* p, size_t size)
{
    countAllocation();
    return __libc_realloc (p, size);
}

void free (void* p)
{
    countFree (p);
    __libc_free (p);
}
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// Does not go through allocate, whose bad_alloc would end the program on leaving a noexcept
// function. Failure is reported as null.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_memalign ((std::size_t) a, size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_memalign ((std::size_t) a, size == 0 ? 1 : size);
}

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
