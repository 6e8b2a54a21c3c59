// Harness of the qelosync tests: a stand-in server whose objects are backup
// pieces stored through libvel and then dated as if stored on chosen days,
// the stand-in SQL tool with a catalogue fixture, and qelosync run as a
// process: with its answers piped in and its output a file (the window is
// then 23 by 1024), or on a pseudo-terminal.
#ifndef TESTS_E2E_QELOSYNC_HARNESS_H
#define TESTS_E2E_QELOSYNC_HARNESS_H

#include <time.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/datapath_harness.h"
#include "tests/support/Files.h"
#include "tests/support/Program.h"
#include "tests/support/PtyProcess.h"

namespace qsync {

using Outcome = qelotest::RunResult;

// Local time of the day daysAgo days before today at hour:minute.
time_t dayAt(int daysAgo, int hour, int minute);
// A date answer in the default date format: "MM/DD/YYYY".
std::string dateText(time_t t);
// "YYYY-MM-DD HH:MM:SS" in local time, as the catalogue fixture keeps it.
std::string isoText(time_t t);

// The pick list's entries on the last page drawn: item number and object
// name of each row, and whether the row is marked.
struct Entry {
    int number = 0;
    bool marked = false;
    std::string name;
};
std::vector<Entry> lastPage(const std::string &out);
using qelotest::count;

class SyncTest : public ::testing::Test {
protected:
    explicit SyncTest(int maxObjectsPerTxn = 256);
    void SetUp() override;
    void TearDown() override;

    // Writes the options file: the base options, owner "dba" when owner,
    // the test flags (by default passwords too are read from standard
    // input) and these lines.
    void options(bool owner, const std::string &testFlags = "ENABLESCRIPTINPUT",
                 const std::vector<std::string> &extra = {});
    // A piece stored through libvel, dated as stored at inserted.
    void store(const std::string &piece, time_t inserted);
    // The handles of the active objects on the server, sorted.
    std::vector<std::string> pieces() const;

    // The catalogue fixture of the stand-in SQL tool.
    void catalogUser(const std::string &name, const std::string &password,
                     const std::string &connect, bool instance = false);
    void catalogPiece(const std::string &connect, const std::string &handle, time_t completed,
                      bool controlFile = false);

    // qelosync with args, answers piped in; env adds to (an empty value
    // removes from) the test's environment.
    Outcome qelosync(const std::vector<std::string> &args, const std::string &input,
                     const std::map<std::string, std::string> &env = {});
    // qelosync started on a pseudo-terminal of rows by columns.
    bool startOnTerminal(qelotest::PtyProcess &p, const std::vector<std::string> &args,
                         unsigned short rows, unsigned short columns,
                         const std::map<std::string, std::string> &env = {});

    // An ORACLE_HOME of the test's own: the stand-in SQL tool and the site
    // profile glogin.sql holding siteProfile.
    std::string oracleHome(const std::string &siteProfile);

    // The SQL tool's journal of the runs so far.
    std::string toolLog() const;
    const std::string &tmpDir() const { return tmp_; }

    dp::Server server_;
    dp::Rman rman_;

private:
    std::map<std::string, std::string> environment(
        const std::map<std::string, std::string> &extra) const;
    std::string fixture_, tmp_;
};

}  // namespace qsync

#endif
