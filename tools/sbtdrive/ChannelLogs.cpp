// ChannelLogs.cpp - where the library's error logs are, found as the
// library finds them, and this process's lines in them.
#include "tools/sbtdrive/ChannelLogs.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qelo_build_config.h"

namespace {

const char kLogName[] = "qeloerror.log";

// The options file: QELO_OPTFILE without one pair of surrounding quotes,
// else qelo.opt in the installation directory.
std::string optionsFile() {
    const char *env = getenv("QELO_OPTFILE");
    if (env == nullptr || *env == '\0') return std::string(QELO_INSTALL_DIR) + "/qelo.opt";
    std::string v = env;
    if (v.size() > 1 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
        v = v.substr(1, v.size() - 2);
    return v;
}

// A regular file opened for reading, else null: as the library reads only
// such files, a FIFO in their place must not make the driver wait.
FILE *openRegular(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    FILE *fp = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "r") : nullptr;
    if (fp == nullptr) close(fd);
    return fp;
}

bool isDelimiter(char c) {
    return c == ' ' || c == ',' || c == '\t';
}

// The value of the options file's first ZPMI_LOG line with the value rule
// applied; false when there is none or it has no value.
bool logDirectoryOption(std::string &value) {
    FILE *fp = openRegular(optionsFile());
    if (fp == nullptr) return false;
    bool found = false;
    char line[1024];
    while (fgets(line, sizeof line, fp) != nullptr) {
        const char *p = line;
        while (isDelimiter(*p)) ++p;
        const char *keyword = p;
        while (*p != '\0' && !isDelimiter(*p) && *p != '\n') ++p;
        if (p - keyword != 8 || strncasecmp(keyword, "ZPMI_LOG", 8) != 0) continue;
        found = isDelimiter(*p);
        for (++p; found && *p == ' '; ++p) {
        }
        for (; found && *p != '\0' && *p != '\n'; ++p)
            if (*p != '"') value += *p;
        while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
        break;
    }
    fclose(fp);
    return found;
}

std::string logIn(const std::string &dir) {
    if (dir.empty() || access(dir.c_str(), W_OK) != 0) return kLogName;
    return dir + (dir.back() == '/' ? "" : "/") + kLogName;
}

long lengthOf(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

}  // namespace

ChannelLogs::ChannelLogs() {
    std::string dir;
    if (!logDirectoryOption(dir)) dir = QELO_INSTALL_DIR;
    for (const std::string &path : {logIn(dir), logIn(QELO_INSTALL_DIR)}) {
        bool known = false;
        for (const Log &l : logs_) known = known || l.path == path;
        if (!known) logs_.push_back({path, lengthOf(path)});
    }
}

std::vector<ChannelLogs::Line> ChannelLogs::linesSince() const {
    const std::string mark = "TID<" + std::to_string(getpid()) + ">";
    std::vector<Line> out;
    for (const Log &l : logs_) {
        FILE *fp = openRegular(l.path);
        if (fp == nullptr) continue;
        if (fseek(fp, l.length, SEEK_SET) != 0) fseek(fp, 0, SEEK_SET);
        std::string line;
        for (int c; (c = fgetc(fp)) != EOF;) {
            if (c != '\n') {
                line += static_cast<char>(c);
                continue;
            }
            size_t at = line.find(mark);
            size_t arrow = at == std::string::npos ? at : line.find("==>", at);
            if (arrow != std::string::npos) {
                size_t text = line.find_first_not_of(' ', arrow + 3);
                out.push_back({l.path, text == std::string::npos ? "" : line.substr(text)});
            }
            line.clear();
        }
        fclose(fp);
    }
    return out;
}

std::vector<std::string> ChannelLogs::paths() const {
    std::vector<std::string> out;
    for (const Log &l : logs_) out.push_back(l.path);
    return out;
}
