// The walk of pruning a log by the age of its lines, shared by the base
// library's log files and the activity log.
//
// The log is read in lines of at most UT_PRUNE_LINE_MAX characters; a
// longer line is read as several, each counted, and the pieces after the
// first share its fate, so that a line is kept or dropped whole. Up to the
// first recent line, a line with an old date is pruned (dropped, or handed
// to the caller to save) and a line without a date is kept, its age being
// unknown; from the first recent line on every line is kept.
#ifndef COMMON_UT_UTPRUNEWALK_H
#define COMMON_UT_UTPRUNEWALK_H

#include <stdio.h>

#include <functional>
#include <string>

enum { UT_PRUNE_LINE_MAX = 511 };

enum class utLineAge { undated, old, recent };

struct utPruneRule {
    // The age of a line from its first characters (the first piece).
    std::function<utLineAge(const std::string &line)> age;
    // Where a pruned line goes besides away (a save file): false when it
    // could not be written. Empty: pruned lines are dropped.
    std::function<bool(const std::string &line)> pruned;
};

struct utPruneCounts {
    unsigned long read = 0;
    unsigned long pruned = 0;
};

enum class utPruneWalkRc {
    ok,
    readFailed,  // the log could not be read to its end
    keepFailed,  // a kept line could not be written to the new copy
    pruneFailed  // rule.pruned answered false
};

// Reads in to its end and writes the kept lines to kept. errno tells why
// after a failure.
utPruneWalkRc utPruneWalk(FILE *in, FILE *kept, const utPruneRule &rule, utPruneCounts *counts);

#endif
