// The stand-in server store through vaultrix-admin.
#include "tests/support/ServerStore.h"

#include <gtest/gtest.h>

#include <utility>

#include "tests/support/BuildTree.h"
#include "tests/support/Files.h"

namespace qelotest {

namespace {

// Appends "option value" when the value is not the one that leaves the
// tool's default.
void option(std::vector<std::string> &args, const char *name, const std::string &value) {
    if (!value.empty()) args.insert(args.end(), {name, value});
}
void option(std::vector<std::string> &args, const char *name, long long value, long long none) {
    if (value != none) args.insert(args.end(), {name, std::to_string(value)});
}

std::vector<std::string> listingCommand(StoreListing what) {
    switch (what) {
        case StoreListing::objects: return {"objects"};
        case StoreListing::filespaces: return {"filespaces"};
        case StoreListing::actlog: return {"actlog"};
        case StoreListing::faults: return {"fault", "list"};
        case StoreListing::journal: return {"journal"};
    }
    return {};
}

}  // namespace

ServerStore::ServerStore(std::string dir, AdminTool tool)
    : dir_(std::move(dir)), tool_(std::move(tool)) {
    if (tool_.path.empty()) tool_.path = buildPath("bin/vaultrix-admin");
}

RunStreams ServerStore::run(const std::vector<std::string> &command) const {
    std::vector<std::string> argv{tool_.path, "--store", dir_};
    argv.insert(argv.end(), command.begin(), command.end());
    return runProgramApart(argv, tool_.env, tool_.user ? &*tool_.user : nullptr);
}

RunStreams ServerStore::init(int kdfIterations) const {
    std::vector<std::string> args{"init"};
    option(args, "--kdf-iterations", kdfIterations, 0);
    return run(args);
}

RunStreams ServerStore::addNode(const StoreNode &node) const {
    std::vector<std::string> args{"node", "add", node.name, "--password", node.password};
    option(args, "--max-objects-per-txn", node.maxObjectsPerTxn, -1);
    if (node.expired) args.push_back("--expired");
    return run(args);
}

RunStreams ServerStore::expireNode(const std::string &name) const {
    return run({"node", "expire", name});
}

RunStreams ServerStore::setNodePassword(const std::string &name,
                                        const std::string &password) const {
    return run({"node", "password", name, "--password", password});
}

RunStreams ServerStore::addClass(const StoreClass &mc) const {
    std::vector<std::string> args{"mc", "add", mc.name};
    option(args, "--dest", mc.destination);
    option(args, "--description", mc.description);
    option(args, "--verexists", mc.verExists, -1);
    option(args, "--verdeleted", mc.verDeleted, -1);
    option(args, "--retextra", mc.retExtra, -1);
    option(args, "--retonly", mc.retOnly, -1);
    option(args, "--media-class", mc.mediaClass);
    if (mc.makeDefault) args.push_back("--default");
    return run(args);
}

RunStreams ServerStore::setObjectDates(long long id, long long inserted,
                                       long long deactivated) const {
    std::vector<std::string> args{"object", "dates", std::to_string(id), "--inserted",
                                  std::to_string(inserted)};
    option(args, "--deactivated", deactivated, -1);
    return run(args);
}

RunStreams ServerStore::addFault(const StoreFault &fault) const {
    std::vector<std::string> args{"fault",
                                  "add",
                                  fault.call,
                                  "--rc",
                                  std::to_string(fault.rc),
                                  "--nth",
                                  std::to_string(fault.nth),
                                  "--count",
                                  std::to_string(fault.count)};
    option(args, "--reason", fault.reason, 0);
    option(args, "--after-bytes", fault.afterBytes, -1);
    return run(args);
}

RunStreams ServerStore::clearFaults() const {
    return run({"fault", "clear"});
}

RunStreams ServerStore::setJournal(bool on) const {
    return run({"journal", on ? "on" : "off"});
}

RunStreams ServerStore::check() const {
    return run({"check"});
}

RunStreams ServerStore::list(StoreListing what) const {
    return run(listingCommand(what));
}

std::vector<std::vector<std::string>> ServerStore::rows(StoreListing what) const {
    std::vector<std::vector<std::string>> out;
    RunStreams r = list(what);
    if (r.status != 0) return out;
    for (const std::string &line : splitLines(r.out))
        if (!line.empty()) out.push_back(splitFields(line, '\t'));
    return out;
}

void ServerStore::expectConsistent() const {
    if (!fileExists(dir_ + "/server.db")) return;
    RunStreams r = check();
    EXPECT_EQ(0, r.status) << "the server store " << dir_ << " is not consistent:\n"
                           << r.out << r.err;
}

}  // namespace qelotest
