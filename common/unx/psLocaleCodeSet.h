// Byte-area code-set conversions: EBCDIC <-> ASCII tables and UCS-2
// byte-order conversions of wide text.
#ifndef COMMON_UNX_PSLOCALECODESET_H
#define COMMON_UNX_PSLOCALECODESET_H

#include <cstddef>
#include <cstdint>

// Code-set id whose areas are EBCDIC.
constexpr int PS_CS_EBCDIC = 22;

// Single-byte tables between EBCDIC and an ASCII-based code page; inverse to
// each other except that EBCDIC 0x15 and 0x25 both become 0x0A.
extern const unsigned char ebcdictoascii[256];
extern const unsigned char asciitoebcdic[256];

// In place, only for PS_CS_EBCDIC; bytes 0x18 and 0x19 are left alone.
void Cvt2ClientCS(int codeSetId, unsigned char *area, size_t len);  // EBCDIC -> ASCII
void Cvt2ServerCS(int codeSetId, unsigned char *area, size_t len);  // ASCII -> EBCDIC

// Swaps the first two bytes of every character in place. Not null.
void Cvt2LocalUcs(wchar_t *text);
// Wide text to big-endian UCS-2 (low 16 bits, terminator included) in ucs,
// then copied over the start of text. Not null.
void Cvt2NfUcs(wchar_t *text, uint16_t *ucs);
void Cvt2NfUcs(wchar_t *text);  // heap scratch; nothing without memory
// Big-endian UCS-2 at the start of buf, converted in place to wide text; buf
// holds 4 bytes per character. Not null.
void Cvt2PsUcs(void *buf);

#endif
