// Checked opening of message catalogues; layout and reasons in psCatalogue.h.
#include "common/unx/psCatalogue.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "common/unx/psFile.h"

namespace {

const uint32_t kMagic = 0x960408deu;
const size_t kHeader = 12;
const size_t kEntryBytes = 12; /* three 32-bit words */
const nl_catd kFailed = reinterpret_cast<nl_catd>(-1);

uint32_t word(const unsigned char *p, bool swapped) {
    uint32_t v;
    memcpy(&v, p, sizeof v);
    return swapped ? __builtin_bswap32(v) : v;
}

/* A descriptor closed at scope end. */
class OwnedFd {
public:
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd() {
        if (fd_ >= 0) close(fd_);
    }
    OwnedFd(const OwnedFd &) = delete;
    OwnedFd &operator=(const OwnedFd &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

/* The whole regular file, read once; false with errno set. */
bool readCatalogue(const char *path, std::vector<unsigned char> *data) {
    struct stat st;
    OwnedFd fd(psFileOpenRegular(path, O_RDONLY | O_NOCTTY, 0, &st));
    if (fd.get() == PS_OPEN_NOT_REGULAR) {
        errno = EINVAL;
        return false;
    }
    if (fd.get() < 0) return false;
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > PS_CATALOGUE_MAX_SIZE) {
        errno = EINVAL;
        return false;
    }
    data->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < data->size()) {
        ssize_t n = read(fd.get(), data->data() + got, data->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {  // shorter than it was a moment ago
            errno = EINVAL;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const unsigned char *data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool psCatalogueLayoutSound(const unsigned char *data, size_t size) {
    if (data == nullptr || size < kHeader) return false;
    uint32_t magic;
    memcpy(&magic, data, sizeof magic);
    const bool swapped = magic != kMagic;
    if (swapped && __builtin_bswap32(magic) != kMagic) return false;
    const uint64_t planeSize = word(data + 4, swapped);
    const uint64_t planeDepth = word(data + 8, swapped);
    if (planeSize == 0 || planeDepth == 0) return false;
    /* Both factors are at most 2^32: the product does not overflow. */
    const uint64_t entries = planeSize * planeDepth;
    if (entries > (size - kHeader) / (2 * kEntryBytes)) return false;
    const size_t tableBytes = static_cast<size_t>(entries) * kEntryBytes;
    const size_t textStart = kHeader + 2 * tableBytes;
    if (textStart >= size || data[size - 1] != '\0') return false;
    /* The reader's entries: the table of its own byte order, read natively. */
    const bool bigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
    const unsigned char *table = data + kHeader + (bigEndian ? tableBytes : 0);
    for (size_t i = 0; i < entries; ++i) {
        const uint32_t offset = word(table + i * kEntryBytes + 8, false);
        if (offset >= size - textStart) return false;
    }
    return true;
}

nl_catd psCatalogueOpen(const char *path) {
    std::vector<unsigned char> data;
    if (!readCatalogue(path, &data)) return kFailed;
    if (!psCatalogueLayoutSound(data.data(), data.size())) {
        errno = EINVAL;
        return kFailed;
    }
    OwnedFd copy(memfd_create("qelo-catalogue", MFD_CLOEXEC));
    if (copy.get() < 0) return kFailed;
    if (!writeAll(copy.get(), data.data(), data.size())) return kFailed;
    char name[64];
    snprintf(name, sizeof name, "/proc/self/fd/%d", copy.get());
    /* The C library opens the copy anew and keeps its own mapping of it. */
    return catopen(name, NL_CAT_LOCALE);
}
