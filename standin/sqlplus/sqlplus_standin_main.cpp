// Stand-in for the database's command-line SQL tool (see README.md): the
// database size query of the media-management library, and the catalogue
// scripts of qelosync against a fixture database. Not part of the product.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "standin/sqlplus/CatalogFixture.h"
#include "standin/sqlplus/CatalogScript.h"
#include "standin/sqlplus/SizeQuery.h"

namespace {

// Takes a script from the last "@file" argument or from standard input, journals the call, and
// passes the script to the size query's answerer or to the catalogue run, which also gets the
// fixture path and the failure mode from the environment. A first argument of --fixture goes
// straight to fixtureCommand instead. The journal stays open until the answerer returns, because
// runCatalogScript appends to it, and the answerer's status becomes the exit status.
std::string readAll(FILE *f) {
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

// "script=0600 dir=0700": how the caller left its script file.
std::string fileModes(const std::string &path) {
    struct stat f, d;
    // "/tmp/x/s.sql" gives "/tmp/x"; a bare "s.sql" gives an empty string, and its directory mode
    // then prints as 0000.
    const std::string dir =
        path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    char text[64];
    // The mask drops the file type bits, so 0100600 prints as 0600. A failed stat also prints
    // 0000, without reading the unfilled structure.
    snprintf(text, sizeof text, "script=%04o dir=%04o",
             stat(path.c_str(), &f) == 0 ? f.st_mode & 07777u : 0u,
             !dir.empty() && stat(dir.c_str(), &d) == 0 ? d.st_mode & 07777u : 0u);
    return text;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && strcmp(argv[1], "--fixture") == 0)
        return sqlstandin::fixtureCommand(argc, argv);

    std::string script, scriptPath;
    if (sqlstandin::scriptArgument(argc, argv, &scriptPath)) {
        FILE *f = fopen(scriptPath.c_str(), "r");
        if (!f) {
            printf("SP2-0310: unable to open file \"%s\"\n", scriptPath.c_str());
            return 1;
        }
        script = readAll(f);
        fclose(f);
    } else {
        script = readAll(stdin);
    }

    FILE *journal = nullptr;
    if (const char *log = getenv("SQLPLUS_STANDIN_LOG")) journal = fopen(log, "a");
    if (journal) {
        fprintf(journal, "argc=%d\n", argc);
        for (int i = 1; i < argc; ++i) fprintf(journal, "arg=%s\n", argv[i]);
        fprintf(journal, "script<<%s>>\n", script.c_str());
    }

    int status;
    if (sqlstandin::isSizeQuery(script)) {
        status = sqlstandin::answerSizeQuery();
    } else {
        if (journal && !scriptPath.empty()) fprintf(journal, "%s\n", fileModes(scriptPath).c_str());
        const char *fixture = getenv("SQLPLUS_STANDIN_CATALOG");
        status = sqlstandin::runCatalogScript(
            script, fixture ? fixture : "",
            sqlstandin::failureFromMode(getenv("SQLPLUS_STANDIN_MODE")), journal);
    }
    if (journal) fclose(journal);
    return status;
}
