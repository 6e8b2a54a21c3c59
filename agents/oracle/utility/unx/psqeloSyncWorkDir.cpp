// The private directory of one SYNCdb run.
#include <stdio.h>
#include <unistd.h>

#include <vector>

#include "agents/common/QELCTrace.h"
#include "agents/oracle/unx/psqeloSqlTool.h"
#include "agents/oracle/utility/qeloSyncWorkDir.h"

// Creates a private temporary directory for one run, hands out script and spool names inside it,
// and cleans up on destruction.
bool qeloSyncWorkDir::make() {
    std::string tmpl = psqeloTempDir() + "/qelosync.XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) return false;
    m_dir = name.data();
    m_script = m_dir + "/SQLI.sql";
    QEL_TRACE(TR_ORCLEVEL2, " %s: work directory %s\n", "qeloSyncWorkDir::make()", m_dir.c_str());
    return true;
}

std::string qeloSyncWorkDir::spoolName(int i) {
    // The highest number asked for tells the destructor how far to unlink.
    if (i > m_spools) m_spools = i;
    return m_dir + "/SQLO_" + std::to_string(i) + ".out";
}

qeloSyncWorkDir::~qeloSyncWorkDir() {
    if (m_dir.empty()) return;
    unlink(m_script.c_str());
    // At this trace level the spools stay, and rmdir then fails on the non-empty directory.
    if (!TR_ORCLEVEL2) {
        for (int i = 1; i <= m_spools; ++i) unlink(spoolName(i).c_str());
    }
    rmdir(m_dir.c_str());
}
