// The wipe behind every secret owner (utSecret.h).
#include "common/ut/utSecret.h"

#include <stdlib.h>

void (*utSecretWipeObserver)(const void *p, size_t n) = nullptr;

void utSecretWipe(void *p, size_t n) noexcept {
    if (p == nullptr || n == 0) return;
    explicit_bzero(p, n);
    if (utSecretWipeObserver != nullptr) utSecretWipeObserver(p, n);
}

void utSecretFree::operator()(char *p) const noexcept {
    // Wipes the whole recorded size, not just up to a NUL, while the block is still owned.
    utSecretWipe(p, size);
    free(p);
}

utSecretHeap utSecretAlloc(size_t size) {
    // A size of 0 still asks for one byte, so null means only that memory ran out.
    char *p = static_cast<char *>(calloc(1, size > 0 ? size : 1));
    return utSecretHeap(p, utSecretFree{p != nullptr ? size : 0});
}

utSecretHeap utSecretDup(const char *text) {
    if (text == nullptr) return utSecretHeap(nullptr, utSecretFree{0});
    // "abc" gives 4, so the terminator is copied and later wiped too.
    const size_t size = strlen(text) + 1;
    utSecretHeap copy = utSecretAlloc(size);
    if (copy) memcpy(copy.get(), text, size);
    return copy;
}
