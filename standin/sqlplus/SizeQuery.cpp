// The stand-in SQL tool answering the database size (see SizeQuery.h).
#include "standin/sqlplus/SizeQuery.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace sqlstandin {

bool isSizeQuery(const std::string &script) {
    return script.find("dba_data_files") != std::string::npos;
}

int answerSizeQuery() {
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
    // The tool's silent mode prints a blank line, the column heading, a rule
    // and the value right-aligned.
    printf("\nSUM(BYTES)/1024/1024\n--------------------\n%20s\n\n", size);
    return 0;
}

}  // namespace sqlstandin
