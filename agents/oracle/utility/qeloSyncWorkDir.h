// The private directory of one SYNCdb run, which holds the SQL tool's
// script (with a login in it) and the spool files of the catalogue
// queries: made with mkdtemp (mode 0700) in the temporary directory, its
// files made 0600, and everything in it removed when the object ends,
// except the spool files while TR_ORCLEVEL2 is on (they and the directory
// are kept for inspection).
#ifndef AGENTS_ORACLE_UTILITY_QELOSYNCWORKDIR_H
#define AGENTS_ORACLE_UTILITY_QELOSYNCWORKDIR_H

#include <string>

class qeloSyncWorkDir {
public:
    qeloSyncWorkDir() = default;
    ~qeloSyncWorkDir();
    qeloSyncWorkDir(const qeloSyncWorkDir &) = delete;
    qeloSyncWorkDir &operator=(const qeloSyncWorkDir &) = delete;

    // false when no directory could be made.
    bool make();
    // "<dir>/SQLI.sql": one name serves every login in turn.
    const std::string &scriptName() const { return m_script; }
    // "<dir>/SQLO_<i>.out", the spool of the i-th login (from 1).
    std::string spoolName(int i);
    const std::string &path() const { return m_dir; }

private:
    std::string m_dir;
    std::string m_script;
    int m_spools = 0;  // the highest i named
};

#endif
