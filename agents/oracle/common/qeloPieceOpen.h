// The checks that open a backup or a restore piece, in the order both make
// them: the context, the channel's state, the piece name and the block
// size before anything of the piece is touched; then, on the piece's open
// session, the object name and its lookup.
#ifndef AGENTS_ORACLE_COMMON_QELOPIECEOPEN_H
#define AGENTS_ORACLE_COMMON_QELOPIECEOPEN_H

#include <stddef.h>

#include "agents/oracle/common/qeloPieceCall.h"

struct orcObj_t;

// The outcome of the checks before a piece is opened.
enum class qeloPieceOpenCheck {
    accepted,  // the open goes on
    refused,   // reported in full; the call answers -1
    busy       // the channel is busy with another piece: message 2614 is the
               // error text, reported as asked, and the SBT code is 7501; the
               // call writes its own SBT trace line and answers -1
};

// The checks of sbtbackup and sbtrestore (fn is the call's name in messages
// and trace lines), each refusal leaving the open piece as it was:
//  - a null context: message 2539 (fn, "ctx") to the error log;
//  - a busy channel (state neither ready nor closed), as busyReport says;
//  - a null piece name: message 2539 (fn, "name") as the error text and in
//    the error log, SBT code 7501;
//  - a block size the data block cannot carry: message 2510 as the error
//    text and in the error log, SBT code 7501, and an SBT trace line.
qeloPieceOpenCheck qeloCheckPieceOpen(orcObj_t *ctx, const char *fn, const char *name,
                                      size_t blockSize, qeloBusyReport busyReport);

// Fills the object name from the piece name and looks the object up on the
// open session: 0 when the lookup answers wanted (qeloObjAbsent for a
// backup, qeloObjFound for a restore). Otherwise the code: of a name that
// does not fit (the API's text for a name too long is the error text and in
// the error log), or the lookup's other answer, which the lookup has
// reported as the channel's state asks.
short qeloLookUpPiece(orcObj_t *ctx, const char *name, short wanted);

#endif
