#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>

// Every heap call on a thread is counted: operator new (which calls malloc), and the C calls that
// libraries such as FFTW make directly. Normally the C allocator itself is replaced by functions
// that forward to glibc's own. Under a sanitizer, whose runtime owns malloc, the runtime's
// allocation hooks count instead.

namespace
{
// Initial-exec thread-locals of the executable: reading them never allocates.
thread_local bool counting = false;
thread_local size_t heapCalls = 0;

void countHeapCall()
{
    if (counting)
        ++heapCalls;
}
} // namespace

#if MORVANE_SANITIZED

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));

namespace
{
void countAllocation (const volatile void*, std::size_t)
{
    countHeapCall();
}

void countRelease (const volatile void* p)
{
    if (p != nullptr)
        countHeapCall();
}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (countAllocation, countRelease);
} // namespace

#else

extern "C"
{
void* __libc_malloc (std::size_t size);
void* __libc_calloc (std::size_t count, std::size_t size);
void* __libc_realloc (void* p, std::size_t size);
void* __libc_memalign (std::size_t alignment, std::size_t size);
void __libc_free (void* p);
}

namespace
{
bool isPowerOfTwoMultipleOfPointer (std::size_t alignment)
{
    return alignment >= sizeof (void*) && (alignment & (alignment - 1)) == 0;
}
} // namespace

extern "C"
{
void* malloc (std::size_t size)
{
    countHeapCall();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    countHeapCall();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    countHeapCall();
    return __libc_realloc (p, size);
}

void free (void* p)
{
    if (p != nullptr)
        countHeapCall();
    __libc_free (p);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    countHeapCall();
    if (! isPowerOfTwoMultipleOfPointer (alignment))
        return EINVAL;
    auto* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    countHeapCall();
    return __libc_memalign (alignment, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    countHeapCall();
    return __libc_memalign (alignment, size);
}
}

#endif

AllocationCounter::AllocationCounter() : startCount (heapCalls), wasCounting (counting)
{
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = wasCounting;
}

size_t AllocationCounter::count() const
{
    return heapCalls - startCount;
}
