// SbtChannel.h - one RMAN channel against a media-management library.
//
// Calls the library exactly as RMAN does: sbtinit with the trace-file name,
// a context area of the size the library announced (filled with a non-zero
// pattern), sbtinit2 with trace level and client API version, the
// operations through the function table, then sbtend. Results go to
// standard output. Every failure goes to standard error with sbterror's
// code and text (or the error record of sbtinit and the version 1.1 calls;
// a failed sbtinit also with the lines the library wrote to its error logs).
// A transfer shows its progress on a terminal, and aborts its piece when
// the driver is stopped or has gone.
#ifndef TOOLS_SBTDRIVE_SBTCHANNEL_H
#define TOOLS_SBTDRIVE_SBTCHANNEL_H

#include <stdio.h>

#include <string>
#include <vector>

#include "agents/oracle/common/sbtapi.h"
#include "tools/sbtdrive/DriveOptions.h"

class SbtChannel {
public:
    SbtChannel(const DriveOptions &opts, const std::string &tag);
    ~SbtChannel();
    SbtChannel(const SbtChannel &) = delete;
    SbtChannel &operator=(const SbtChannel &) = delete;

    bool load();   // dlopen and bind
    bool start();  // sbtinit, context area, sbtinit2, sbtcommand
    bool end();    // sbtend
    // sbtend and a new start: a version 1.1 query, deletion and close of a
    // read end the process's channel.
    bool restart();
    bool printOutputList();  // the list sbtinit returned
    bool backup(const std::string &piece, const std::string &file);
    bool restore(const std::string &piece, const std::string &file);
    bool info(const std::vector<std::string> &pieces);
    bool remove(const std::vector<std::string> &pieces);

private:
    bool fail(const char *func);  // prints sbterror's code and text
    bool failRecord(const char *func, const bserc &se);
    bool problem(const std::string &text);  // prints text as a failure
    bool backup11(const std::string &piece, int in);
    bool restore11(const std::string &piece, int out);
    // The names of pieces that the library does not find (sbtinfo2).
    bool missingPieces(const std::vector<std::string> &pieces, std::vector<std::string> &missing);
    void *sym(const char *name);

    const DriveOptions &o_;
    std::string tag_;
    void *lib_ = nullptr;
    sbtItem_t *out_ = nullptr;
    sbt_mms_fptr *ft_ = nullptr;
    uint64_t ctxSize_ = 0;
    unsigned char *ctx_ = nullptr;
    bool started_ = false;
    decltype(&::sbtinit) init_ = nullptr;
    decltype(&::sbtopen) open11_ = nullptr;
    decltype(&::sbtwrite) write11_ = nullptr;
    decltype(&::sbtread) read11_ = nullptr;
    decltype(&::sbtclose) close11_ = nullptr;
    decltype(&::sbtinfo) info11_ = nullptr;
    decltype(&::sbtremove) remove11_ = nullptr;
};

#endif
