// StatementFaults.h - a test hook that makes chosen statements of the store's
// database fail, so that tests can show what every call answers when the
// store cannot be read or written.
//
// The environment variable VRX_STORE_FAULTS, read when the store is opened,
// holds rules separated by ';', each "MODE:N:TEXT": the Nth use (counted
// from the opening) of a statement whose SQL holds TEXT, and only that one,
// meets MODE:
//   fail       the statement answers SQLITE_IOERR and does nothing;
//   lost       the statement runs, then answers SQLITE_IOERR, as a commit
//              whose sync failed and that the database may still replay;
//   pause=DIR  before it runs, the statement creates DIR/paused and waits
//              (at most a minute) until DIR/go exists.
// Unset, the hook costs one empty check per statement use.
#ifndef STANDIN_API_STATEMENTFAULTS_H
#define STANDIN_API_STATEMENTFAULTS_H

#include <cstdint>
#include <string>
#include <vector>

namespace vrx {

enum class StatementFault { none, fail, lost };

class StatementFaults {
public:
    // Rules from VRX_STORE_FAULTS (none when it is unset); a malformed rule
    // is left out, the others stay.
    void load();
    // Counts a use of sql against the rules; a pause waits here.
    StatementFault take(const char *sql);

private:
    struct Rule {
        StatementFault fault = StatementFault::none;
        std::string pauseDir;  // pause rules only
        int64_t nth = 1;
        int64_t seen = 0;
        std::string text;
    };
    std::vector<Rule> rules_;
};

}  // namespace vrx

#endif
