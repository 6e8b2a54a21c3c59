// A stand-in server store as the tests drive it: through its admin tool,
// vaultrix-admin, run as a program of its own (never through a shell), one
// method per command, and its listings read back as rows of fields. The
// end of every end-to-end scenario that owns a store is expectConsistent,
// so that no scenario passes while a piece it stored was lost or
// overwritten.
#ifndef TESTS_SUPPORT_SERVERSTORE_H
#define TESTS_SUPPORT_SERVERSTORE_H

#include <optional>
#include <string>
#include <vector>

#include "tests/support/Program.h"

namespace qelotest {

// Which copy of the tool runs, and as whom.
struct AdminTool {
    std::string path{};               // empty: the build tree's bin/vaultrix-admin
    std::optional<ChildUser> user{};  // none: this process's user (see runProgramAs)
    EnvChanges env{};                 // changes to the tool's environment
};

// A node to register; -1 and false leave the tool's defaults. (Every
// member has its default, so that a brace list may stop after any.)
struct StoreNode {
    std::string name{};
    std::string password{};
    int maxObjectsPerTxn = -1;
    bool expired = false;  // the first session start answers that the password expired
};

// A management class to add; empty texts and -1 leave the tool's defaults.
struct StoreClass {
    std::string name{};
    std::string destination{};
    std::string description{};
    int verExists = -1;
    int verDeleted = -1;
    int retExtra = -1;
    int retOnly = -1;
    std::string mediaClass{};  // "fixed" or "library"
    bool makeDefault = false;
};

// API function call answers rc on its nth call and count calls from there.
struct StoreFault {
    std::string call{};
    int rc = 0;
    int nth = 1;
    int count = 1;
    int reason = 0;             // of a failing end of a transaction; 0: none given
    long long afterBytes = -1;  // count only calls past these bytes of the object; -1: all
};

// The listings of the tool: one line per row, fields apart by tabs.
enum class StoreListing { objects, filespaces, actlog, faults, journal };

class ServerStore {
public:
    explicit ServerStore(std::string dir, AdminTool tool = {});

    const std::string &dir() const { return dir_; }

    // Any command (the arguments after --store DIR).
    RunStreams run(const std::vector<std::string> &command) const;

    // kdfIterations 0: the tool's default.
    RunStreams init(int kdfIterations = 0) const;
    RunStreams addNode(const StoreNode &node) const;
    RunStreams expireNode(const std::string &name) const;
    RunStreams setNodePassword(const std::string &name, const std::string &password) const;
    RunStreams addClass(const StoreClass &mc) const;
    // Times in seconds since 1970; deactivated -1 keeps the object's.
    RunStreams setObjectDates(long long id, long long inserted, long long deactivated = -1) const;
    RunStreams addFault(const StoreFault &fault) const;
    RunStreams clearFaults() const;
    // Whether the server records every API call from now on.
    RunStreams setJournal(bool on) const;
    RunStreams check() const;

    RunStreams list(StoreListing what) const;
    // The rows of a listing, each split into its fields, empty lines left
    // out; none when the tool fails.
    std::vector<std::vector<std::string>> rows(StoreListing what) const;

    // Runs check and adds a test failure with its report when the store is
    // not consistent. A directory without a store database (none was made,
    // or the test took it away) is left alone.
    void expectConsistent() const;

private:
    std::string dir_;
    AdminTool tool_;
};

}  // namespace qelotest

#endif
