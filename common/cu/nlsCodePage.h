// Single-byte code pages to and from UCS-2 (code pages 367 US-ASCII, 437,
// 819 ISO 8859-1, 850). Undefined characters are 0xFFFF in the tables.
#ifndef COMMON_CU_NLSCODEPAGE_H
#define COMMON_CU_NLSCODEPAGE_H

#include <stddef.h>
#include <stdint.h>

enum {
    NLSCP_OK = 0,
    NLSCP_BADPAGE = -1,   /* code page not supported */
    NLSCP_UNDEFINED = -2, /* a character has no mapping */
    NLSCP_NOROOM = -3     /* the output area is too small */
};

/* 256 UCS-2 values of a code page, or null. */
const uint16_t *nlsGetUCSTable(int codePage);

/* Each byte through the table; *written = bytes of output (2 per input
 * byte). outSize is the capacity of out in 16-bit units. */
int nlsLocalToUcs(int codePage, const unsigned char *text, size_t length, uint16_t *out,
                  size_t outSize, size_t *written);

/* UCS-2 input of inBytes bytes to local bytes, closed with a NUL; outSize
 * counts bytes including the NUL; *written excludes it. */
int nlsUcsToLocal(int codePage, const uint16_t *in, size_t inBytes, unsigned char *out,
                  size_t outSize, size_t *written);

#endif
