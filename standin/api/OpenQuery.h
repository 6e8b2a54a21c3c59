// OpenQuery.h - a query of the stand-in answered row by row.
#ifndef STANDIN_API_OPENQUERY_H
#define STANDIN_API_OPENQUERY_H

#include "agents/common/zpmapi.h"
#include "standin/api/StoreDb.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vrx {

// An open query, answered row by row from one statement held open on a
// snapshot of the store (the store as it was at the begin), one answer read
// ahead, so that whether anything matched is known at the first fetch.
class OpenQuery {
public:
    // The answer of a row, or false when the row is not one.
    using Answer = std::function<bool(const Stmt &, std::vector<char> &)>;
    OpenQuery() = default;
    ~OpenQuery() { close(); }
    OpenQuery(const OpenQuery &) = delete;
    OpenQuery &operator=(const OpenQuery &) = delete;

    // Runs sql (bound by bind) on a fresh snapshot; 0 or ZPM_RC_STORE_ERROR.
    // countMatches: first counts the answers, in the same snapshot.
    int open(StoreDb &db, const std::string &sql, const std::function<void(Stmt &)> &bind,
             Answer answer, bool countMatches);
    // 2200 with the next answer in the block, 2 (first fetch, none), 121,
    // 2010 (block too small, nothing taken) or ZPM_RC_STORE_ERROR.
    int next(DataBlk *blk);
    void close();
    bool isOpen() const { return rows_ != nullptr; }
    int64_t matches() const { return matches_; }

private:
    int readAhead();
    std::unique_ptr<Snapshot> snapshot_;
    std::unique_ptr<Stmt> rows_;  // goes before its snapshot
    Answer answer_;
    std::vector<char> ahead_;
    bool haveAhead_ = false;
    bool failed_ = false;  // reading ahead met a store error, answered at the next fetch
    bool firstFetch_ = true;
    int64_t matches_ = 0;
    pid_t pid_ = 0;  // a child of fork never touches its parent's statements
};

}  // namespace vrx

#endif
