/*
 * Replaces the global new and delete so that a test can make one chosen allocation fail. The forms
 * of new defined here share one countdown and take their memory from malloc, which the deletes
 * return with free. A test arms the countdown, runs its code, then disarms it.
 */
#include "alloc_failure.h"

#include <cstdlib>
#include <new>

namespace {
int countdown = 0;
bool failed = false;

void* Allocate(std::size_t size)
{
    // After FailAt(2) the first call leaves 1 and succeeds, the second reaches 0 and throws, and
    // later ones succeed again.
    if (countdown > 0 && --countdown == 0) {
        failed = true;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for a failure.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}
}  // namespace

namespace alloc_failure {
void FailAt(int n)
{
    countdown = n;
    failed = false;
}
bool Disarm()
{
    countdown = 0;
    return failed;
}
}  // namespace alloc_failure

void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
