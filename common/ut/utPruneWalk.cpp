// The walk of pruning by age (utPruneWalk.h).
#include "common/ut/utPruneWalk.h"

namespace {

// One line of at most UT_PRUNE_LINE_MAX characters, with its '\n' when it
// has one there; false at the end.
bool readPiece(FILE *in, std::string &piece) {
    piece.clear();
    int c;
    while (piece.size() < UT_PRUNE_LINE_MAX && (c = getc(in)) != EOF) {
        piece.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !piece.empty();
}

bool endsLine(const std::string &piece) {
    return !piece.empty() && piece.back() == '\n';
}

}  // namespace

utPruneWalkRc utPruneWalk(FILE *in, FILE *kept, const utPruneRule &rule, utPruneCounts *counts) {
    utPruneCounts n;
    bool recentSeen = false;  // from the first recent line on, every line stays
    bool lineStarts = true;   // the piece begins a line (else it continues one)
    bool keepLine = true;     // the fate of the line the piece belongs to
    utPruneWalkRc rc = utPruneWalkRc::ok;
    std::string piece;
    while (rc == utPruneWalkRc::ok && readPiece(in, piece)) {
        ++n.read;
        if (lineStarts && !recentSeen) {
            utLineAge age = rule.age(piece);
            recentSeen = age == utLineAge::recent;
            keepLine = age != utLineAge::old;
        } else if (lineStarts) {
            keepLine = true;
        }
        lineStarts = endsLine(piece);
        if (keepLine) {
            if (fwrite(piece.data(), 1, piece.size(), kept) != piece.size())
                rc = utPruneWalkRc::keepFailed;
            continue;
        }
        ++n.pruned;
        if (rule.pruned && !rule.pruned(piece)) rc = utPruneWalkRc::pruneFailed;
    }
    if (rc == utPruneWalkRc::ok && ferror(in)) rc = utPruneWalkRc::readFailed;
    if (counts != nullptr) *counts = n;
    return rc;
}
