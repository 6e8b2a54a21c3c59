// Big-endian (most significant byte first) values in byte buffers: dates,
// message insert records. The 64-bit form is the high 32-bit half followed
// by the low half.
#ifndef COMMON_CU_CUBYTEORDER_H
#define COMMON_CU_CUBYTEORDER_H

#include <stdint.h>

void SetTwo(unsigned char *buf, uint16_t value);
uint16_t GetTwo(const unsigned char *buf);
void SetFour(unsigned char *buf, uint32_t value);
uint32_t GetFour(const unsigned char *buf);
void SetEight(unsigned char *buf, uint64_t value);
uint64_t GetEight(const unsigned char *buf);

#endif
