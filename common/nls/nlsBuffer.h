// Growable text buffers used while a message is built.
//
// Capacity grows in 4096-byte steps; a failed growth frees the memory, after
// which every append leaves the length at 0 and the message yields no text.
// A buffer owns its memory and lives inside one formatting call: it can be
// neither copied nor moved.
#ifndef COMMON_NLS_NLSBUFFER_H
#define COMMON_NLS_NLSBUFFER_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

class nlsBuffer {
public:
    static const uint64_t INIT_SIZE_KB = 4;

    explicit nlsBuffer(uint64_t kb);
    virtual ~nlsBuffer();
    /* The buffer owns its memory: a copy would free it a second time. */
    nlsBuffer(const nlsBuffer &) = delete;
    nlsBuffer &operator=(const nlsBuffer &) = delete;
    virtual int isChar() = 0;
    /* Appends count characters of text (0: all of it); returns the new length. */
    virtual uint64_t addToBuffer(const char *text, size_t count) = 0;

    void *getBuffer() { return buf; }
    uint64_t getMsgLen() { return len; }
    /* Makes room for need bytes; false when the memory is gone. */
    bool checkBuffer(uint64_t need);

protected:
    void *buf; /* starts as an empty text of either form */
    uint64_t sizeKB;
    uint64_t len; /* characters of the text, in either form */
};

class nlsCharBuffer : public nlsBuffer {
public:
    explicit nlsCharBuffer(uint64_t kb = INIT_SIZE_KB) : nlsBuffer(kb) {}
    int isChar() override { return 1; }
    uint64_t addToBuffer(const char *text, size_t count) override;
    /* Appends wide text converted to multibyte (at most count bytes; 0: all). */
    uint64_t addToBuffer(const wchar_t *text, size_t count);
    char *text() { return static_cast<char *>(buf); }
};

class nlsWcharBuffer : public nlsBuffer {
public:
    explicit nlsWcharBuffer(uint64_t kb = INIT_SIZE_KB) : nlsBuffer(kb) {}
    int isChar() override { return 0; }
    /* Appends narrow text converted to wide (count characters; 0: all). */
    uint64_t addToBuffer(const char *text, size_t count) override;
    uint64_t addToBuffer(const wchar_t *text, size_t count);
    wchar_t *text() { return static_cast<wchar_t *>(buf); }
};

#endif
