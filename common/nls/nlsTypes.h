// Types shared by the message system and its callers.
//
// A message is issued by number; the catalogue record of the number gives
// the identifier (prefix, four digits, severity letter), the severity code
// and the body. The severity code selects one of nine output routines.
#ifndef COMMON_NLS_NLSTYPES_H
#define COMMON_NLS_NLSTYPES_H

#include <stdint.h>

/* Client type handed to nlinit; only these values are treated specially. */
enum cliType_t {
    ctCLAPI = 4,      /* no console output, process locale left alone */
    ctUtlAppl = 9,    /* libvel: locale only queried, caller's catalogue */
    ctCLUtlAppl = 10, /* command-line utilities: locale from the environment */
    ctGUIUtlAppl = 11
};

/* Severity codes, indexed like the output routines. Letters Z T R K I W E S L. */
enum nlsSeverity_t {
    nlsSevZ = 0,
    nlsSevT = 1,
    nlsSevR = 2,
    nlsSevK = 3,
    nlsSevI = 4,
    nlsSevW = 5,
    nlsSevE = 6,
    nlsSevS = 7,
    nlsSevL = 8
};
#define NLS_NUM_SEVERITIES 9

/* One output routine per severity; receives the finished message text. */
typedef void (*nlsOutRoutine_t)(char *text);

/* Size of the formatting scratch areas and of msgOut's copy (text + NUL). */
#define NLS_MSG_AREA_SIZE 5181
/* Limit of one code-set conversion and of one literal segment area. */
#define NLS_CONVERT_LIMIT 2623

/* Result record of nlinit. */
struct nlsReturnInfo_t {
    char language[1280]; /* effective language; "EN_US" when English serves */
    uint32_t dateFmt;
    uint32_t timeFmt;
    uint32_t numberFmt;
};

/* One cached catalogue message (heap, zeroed, text length + 45 bytes or more).
 * text holds the identifier, a blank and the body for severities K I W E S,
 * the body alone for Z T R L; pseudo-NULs are already turned into NULs, so the
 * ordered-insert layout is read by offsets, not by strlen. */
struct nlsMsg {
    nlsMsg *next;
    nlsMsg *prev;
    uint16_t msgNum;  /* low 16 bits of the number asked for */
    uint8_t severity; /* 0-8 */
    char answers[16];
    uint32_t textLen; /* bytes of text before its final NUL */
    char text[1];
};

#endif
