// Stand-in for the database's command-line SQL tool, answering the one query
// the media-management library sends it (the database size in megabytes).
//
// What it prints is chosen by the caller's environment:
//   SQLPLUS_STANDIN_SIZE  the number printed as the query's answer (default "0")
//   SQLPLUS_STANDIN_MODE  "answer" (default): the heading, the rule and the number;
//                         "empty": nothing; "garbage": lines without a number;
//                         "fail": an error text and exit status 1;
//                         "hang": sleep far longer than any caller waits;
//                         "many": more lines than a reader should look at.
//   SQLPLUS_STANDIN_LOG   when set, the arguments and the script read are
//                         appended to this file, so a test can check them.
// The script comes from the file named by an "@file" argument, else stdin.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static std::string readAll(FILE *f) {
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

int main(int argc, char **argv) {
    std::string script;
    bool fromFile = false;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '@') {
            FILE *f = fopen(argv[i] + 1, "r");
            if (!f) {
                printf("SP2-0310: unable to open file \"%s\"\n", argv[i] + 1);
                return 1;
            }
            script = readAll(f);
            fclose(f);
            fromFile = true;
        }
    }
    if (!fromFile) script = readAll(stdin);

    if (const char *log = getenv("SQLPLUS_STANDIN_LOG")) {
        if (FILE *f = fopen(log, "a")) {
            fprintf(f, "argc=%d\n", argc);
            for (int i = 1; i < argc; ++i) fprintf(f, "arg=%s\n", argv[i]);
            fprintf(f, "script<<%s>>\n", script.c_str());
            fclose(f);
        }
    }

    const char *mode = getenv("SQLPLUS_STANDIN_MODE");
    std::string m = mode ? mode : "answer";
    const char *size = getenv("SQLPLUS_STANDIN_SIZE");
    if (!size) size = "0";

    if (m == "empty") return 0;
    if (m == "fail") {
        printf("ERROR:\nORA-01031: insufficient privileges\n");
        return 1;
    }
    if (m == "hang") {
        sleep(600);
        return 0;
    }
    if (m == "garbage") {
        printf("\nno rows selected\n\nSP2-0042: unknown command \"xyz\"\n");
        return 0;
    }
    if (m == "many") {
        for (int i = 0; i < 8; ++i) printf("%d\n", 100 + i);
        return 0;
    }
    if (script.find("dba_data_files") == std::string::npos) {
        printf("SP2-0223: No lines in SQL buffer.\n");
        return 0;
    }
    // The tool's silent mode prints a blank line, the column heading, a rule
    // and the value right-aligned.
    printf("\nSUM(BYTES)/1024/1024\n--------------------\n%20s\n\n", size);
    return 0;
}
