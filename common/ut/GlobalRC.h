// Link stubs for facilities of a larger client that this system does not
// contain: the process-wide return-code holder, thread-specific clean-up
// and the Unicode file-name mode.
#ifndef COMMON_UT_GLOBALRC_H
#define COMMON_UT_GLOBALRC_H

class GlobalRC {
public:
    static GlobalRC *Instance(); /* created on first use */
    int set(int rc);             /* stores nothing, 0 */
    int get() const;             /* the stored code (always 0) */
    int getMax() const;          /* 0 */
    int getMacroMax() const;     /* 0 */
    int clearRC();               /* stored code 0; 1 */
    int clearAllRC();            /* stored code 0; 1 */
    int clearMacroRC();          /* 1 */
private:
    GlobalRC() : rc_(0) {}
    int rc_;
    static GlobalRC *instance_;
};

/* Tested by the message functions before they notify; never set here. */
extern GlobalRC *gRC;

void pkTSD_callCleanUps();       /* does nothing */
int fioGetUnicodeFilenameMode(); /* 0: Unicode file names off */

#endif
