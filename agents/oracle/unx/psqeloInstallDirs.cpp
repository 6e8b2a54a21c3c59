// The installation's directories, from the build's settings.
#include "agents/oracle/unx/psqeloInstallDirs.h"

#include "qelo_build_config.h"

const char *psqeloGetQeloDir(void) {
    return QELO_INSTALL_DIR;
}
const char *psqeloGetApiDir(void) {
    return QELO_ZPMI_DIR_DEFAULT;
}
