// OpenQuery.cpp - one statement on a snapshot, read one answer ahead.
#include "standin/api/OpenQuery.h"

#include <unistd.h>

#include <cstring>

namespace vrx {

int OpenQuery::open(StoreDb &db, const std::string &sql, const std::function<void(Stmt &)> &bind,
                    Answer answer, bool countMatches) {
    close();
    pid_ = ::getpid();
    snapshot_ = db.snapshot();
    if (!snapshot_) return ZPM_RC_STORE_ERROR;
    answer_ = std::move(answer);
    matches_ = 0;
    if (countMatches) {
        Stmt count(db, snapshot_->connection(), sql.c_str());
        bind(count);
        std::vector<char> rec;
        int rc;
        while ((rc = count.step()) == SQLITE_ROW)
            if (answer_(count, rec)) ++matches_;
        if (rc != SQLITE_DONE) {
            close();
            return ZPM_RC_STORE_ERROR;
        }
    }
    rows_.reset(new Stmt(db, snapshot_->connection(), sql.c_str()));
    bind(*rows_);
    if (!rows_->ok() || readAhead() != ZPM_RC_OK) {
        close();
        return ZPM_RC_STORE_ERROR;
    }
    firstFetch_ = true;
    return ZPM_RC_OK;
}

int OpenQuery::readAhead() {
    haveAhead_ = false;
    int rc;
    while ((rc = rows_->step()) == SQLITE_ROW) {
        if (answer_(*rows_, ahead_)) {
            haveAhead_ = true;
            return ZPM_RC_OK;
        }
    }
    return rc == SQLITE_DONE ? ZPM_RC_OK : ZPM_RC_STORE_ERROR;
}

int OpenQuery::next(DataBlk *blk) {
    bool first = firstFetch_;
    firstFetch_ = false;
    if (failed_) return ZPM_RC_STORE_ERROR;
    if (!haveAhead_) return first ? ZPM_RC_NO_MATCH : ZPM_RC_FINISHED;
    if (blk->bufferLen < ahead_.size()) return ZPM_RC_INVALID_PARM;
    std::memcpy(blk->bufferPtr, ahead_.data(), ahead_.size());
    blk->numBytes = static_cast<dsUint32_t>(ahead_.size());
    if (readAhead() != ZPM_RC_OK) failed_ = true;
    return ZPM_RC_MORE_DATA;
}

void OpenQuery::close() {
    if (pid_ != 0 && pid_ != ::getpid()) {
        // The parent's statement and connection: left to the parent.
        (void)rows_.release();
        (void)snapshot_.release();
    }
    rows_.reset();
    snapshot_.reset();
    answer_ = nullptr;
    ahead_.clear();
    haveAhead_ = false;
    failed_ = false;
    firstFetch_ = true;
    matches_ = 0;
}

}  // namespace vrx
