// Big-endian values in byte buffers.
#include "common/cu/cuByteOrder.h"

// Stores and loads 16-, 32- and 64-bit values one byte at a time, so neither host byte order nor
// buffer alignment matters. Each wider form is two calls of the next narrower one; 0x1234 is
// stored as 12 34.
void SetTwo(unsigned char *buf, uint16_t value) {
    buf[0] = (unsigned char)(value >> 8);
    buf[1] = (unsigned char)value;
}

uint16_t GetTwo(const unsigned char *buf) {
    return (uint16_t)((buf[0] << 8) | buf[1]);
}

void SetFour(unsigned char *buf, uint32_t value) {
    SetTwo(buf, (uint16_t)(value >> 16));
    SetTwo(buf + 2, (uint16_t)value);
}

uint32_t GetFour(const unsigned char *buf) {
    return ((uint32_t)GetTwo(buf) << 16) | GetTwo(buf + 2);
}

void SetEight(unsigned char *buf, uint64_t value) {
    SetFour(buf, (uint32_t)(value >> 32));
    SetFour(buf + 4, (uint32_t)value);
}

uint64_t GetEight(const unsigned char *buf) {
    return ((uint64_t)GetFour(buf) << 32) | GetFour(buf + 4);
}
