// ChannelLogs.h - the error logs a channel process writes to, and the lines
// it wrote there: what a start-up failure shows beside sbtinit's error
// record.
//
// The library appends to qeloerror.log in the directory that the options
// file's ZPMI_LOG names (else the installation directory) and, for what
// goes wrong before the options file is read, to qeloerror.log in the
// installation directory; each falls back to qeloerror.log in the working
// directory when its directory cannot be written. Every line carries the
// process id as TID<pid>.
#ifndef TOOLS_SBTDRIVE_CHANNELLOGS_H
#define TOOLS_SBTDRIVE_CHANNELLOGS_H

#include <string>
#include <vector>

class ChannelLogs {
public:
    // Notes the logs this process would write to and their lengths now.
    ChannelLogs();

    struct Line {
        std::string log;   // the log's path
        std::string text;  // the text after the time and the process id
    };
    // The lines this process appended to the logs since they were noted.
    std::vector<Line> linesSince() const;
    // The logs' paths, the options file's log first.
    std::vector<std::string> paths() const;

private:
    struct Log {
        std::string path;
        long length;
    };
    std::vector<Log> logs_;
};

#endif
