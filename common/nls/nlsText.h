// An owned message text, and the formatting calls that return one.
//
// nlsText holds the heap text a formatting call hands back and frees it when
// it goes: the caller keeps no free() of its own. It can be moved, never
// copied; release() hands the text to an interface that takes a caller-frees
// heap text. An empty nlsText (get() null) is a message that gave no text:
// no message system, no such message, no memory.
//
//   nlText / nlvText        nlsprintf / nlvsprintf (local language)
//   nlEngText / nlEngvText  nlEngsprintf / nlEngvsprintf (American English)
//   nlLogText / nlLogvText  nlLogsprintf / nlLogvsprintf (error-log copy)
#ifndef COMMON_NLS_NLSTEXT_H
#define COMMON_NLS_NLSTEXT_H

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

class nlsText {
public:
    nlsText() = default;
    /* Takes over a heap text (from malloc; may be null). */
    explicit nlsText(char *text) noexcept : text_(text) {}
    nlsText(nlsText &&other) noexcept : text_(other.release()) {}
    nlsText &operator=(nlsText &&other) noexcept {
        if (this != &other) {
            free(text_);
            text_ = other.release();
        }
        return *this;
    }
    nlsText(const nlsText &) = delete;
    nlsText &operator=(const nlsText &) = delete;
    ~nlsText() { free(text_); }

    /* The text, or null without one; it stays owned by this object. */
    char *get() const noexcept { return text_; }
    /* The text, or "" without one. */
    const char *str() const noexcept { return text_ ? text_ : ""; }
    explicit operator bool() const noexcept { return text_ != nullptr; }
    /* Characters of the text, 0 without one. */
    size_t length() const noexcept { return text_ ? strlen(text_) : 0; }
    /* Hands the text over (the receiver frees it); this object is empty after. */
    char *release() noexcept {
        char *text = text_;
        text_ = nullptr;
        return text;
    }

private:
    char *text_ = nullptr;
};

/* The message's text in the local language. severity, when not null,
 * receives the message's severity code (0 without a message). */
nlsText nlText(int msgNum, ...);
nlsText nlvText(int msgNum, va_list args, unsigned char *severity = nullptr);
/* The American English text, whatever the locale. */
nlsText nlEngText(int msgNum, ...);
nlsText nlEngvText(int msgNum, va_list args);
/* The text, copied to the error log for severities W E S L, with the date
 * and time in front when console timestamps are on. */
nlsText nlLogText(int msgNum, ...);
nlsText nlLogvText(int msgNum, va_list args);

#endif
