// Owner of a stdio stream inside a function: closed when the scope ends,
// on every path. Where the result of the close matters (a file written that
// must reach the disk whole), utCloseFile closes it at once and says so.
#ifndef COMMON_UT_UTFILEPTR_H
#define COMMON_UT_UTFILEPTR_H

#include <stdio.h>

#include <memory>

struct FileClose {
    void operator()(FILE *f) const noexcept { fclose(f); }
};

using FilePtr = std::unique_ptr<FILE, FileClose>;

// Closes the owned stream now: 0, or EOF with errno set; 0 when none.
inline int utCloseFile(FilePtr &f) {
    FILE *stream = f.release();
    return stream != nullptr ? fclose(stream) : 0;
}

#endif
