// The fixed directories of the installation, set when the product is
// built: where the catalogue, the options file and the fixed-text error log
// are looked for, and the client API's directory when ZPMI_DIR names none.
#ifndef AGENTS_ORACLE_UNX_PSQELOINSTALLDIRS_H
#define AGENTS_ORACLE_UNX_PSQELOINSTALLDIRS_H

const char *psqeloGetQeloDir(void); /* installation directory */
const char *psqeloGetApiDir(void);  /* default ZPMI_DIR */

#endif
