// Owner of a block from malloc, calloc or realloc inside a function: freed
// when the scope ends, handed over with release() where the caller takes
// ownership (interfaces keep the plain heap and caller-frees rules).
#ifndef COMMON_UT_UTHEAPPTR_H
#define COMMON_UT_UTHEAPPTR_H

#include <stdlib.h>

#include <memory>

struct HeapFree {
    void operator()(void *p) const noexcept { free(p); }
};

template <class T>
using HeapPtr = std::unique_ptr<T, HeapFree>;

#endif
