// SHOWSESSINFO: what the server reports about a session, as plain lines
// (not paged, not translated).
#include <stdio.h>

#include "agents/common/QELCTrace.h"
#include "agents/oracle/common/qeloSession.h"
#include "agents/oracle/utility/qeloShow.h"
#include "agents/oracle/utility/qeloUtilCalls.h"

// Starts a session, copies the server's report into a local record, ends the session and only then
// prints the record line by line. Since nothing after the query needs the server, the session is
// not held open while the output is written. A failure in either step returns its code before any
// report line is printed, and a failed query also ends the session that was started.
short qeloShowSessInfo(orcObj_t *ctx, qeloOptionsInfo_t &options) {
    static const char fn[] = "qeloShowSessInfo()";
    (void)options;
    QEL_TRACE(TR_ORCLEVEL1, " %s: Enter\n", fn);
    // A failed start leaves no session behind, so its code is returned without the clean-up the
    // next step needs.
    short rc = qeloCommandSession(ctx, fn);
    if (rc != 0) return rc;
    ApiSessInfo s;
    rc = qeloCommandSessInfo(ctx, fn, &s);
    if (rc != 0) {
        qeloEndSession(ctx);
        return rc;
    }
    QEL_TRACE(TR_ORCLEVEL2, " %s: Calling ZPMTERMINATE().\n", fn);
    qeloEndSession(ctx);

    printf("\n");
    printf("   Network Server Host Name:        %s\n", s.serverHost);
    printf("   Server Port:                     %d\n", s.serverPort);
    // Month, day, year, then the time, without leading zeros: 5 March 2024 at 09:05:07 prints as
    // 3/5/2024 9:5:7. Anything that parses this output must accept one-digit fields.
    printf("   Server Date:                     %d/%d/%d %d:%d:%d\n", s.serverDate.month,
           s.serverDate.day, s.serverDate.year, s.serverDate.hour, s.serverDate.minute,
           s.serverDate.second);
    printf("   Server OS Type:                  %s\n", s.serverType);
    printf("   Server Version:                  %d.%d.%d.%d\n", s.serverVer, s.serverRel,
           s.serverLev, s.serverSubLev);
    printf("   Client Node Type:                %s\n", s.nodeType);
    // Both delimiters are single characters, not strings, hence %c.
    printf("   File Space Delimeter:            %c\n", s.fsdelim);
    printf("   High Level Delimeter:            %c\n", s.hldelim);
    // From here the settings are printed as the raw numbers of the record, with no translation
    // into words.
    printf("   Compression:                     %d\n", s.compression);
    printf("   Archive Delete Permissions:      %d\n", s.archDel);
    printf("   Backup Delete Permissions:       %d\n", s.backDel);
    // The cast makes the argument the int that %d expects.
    printf("   Max Bytes Per Txn:               %d\n", static_cast<int>(s.maxBytesPerTxn));
    printf("   Max Objects Per Txn:             %d\n", s.maxObjPerTxn);
    printf("   Sign-in Node Name:               %s\n", s.id);
    printf("   Sign-in Owner Name:              %s\n", s.owner);
    printf("   Config File Name:                %s\n", s.confFile);
    printf("   Option: No Trace:                %d\n", s.opNoTrace);
    printf("   Domain Name:                     %s\n", s.domainName);
    printf("   Policy Set Name:                 %s\n", s.policySetName);
    // The same unpadded form as the server date above.
    printf("   Policy Set Activation Date:      %d/%d/%d %d:%d:%d\n", s.polActDate.month,
           s.polActDate.day, s.polActDate.year, s.polActDate.hour, s.polActDate.minute,
           s.polActDate.second);
    printf("   Default Managment Class:         %s\n", s.dfltMCName);
    printf("   Grace Period Backup Retention:   %d\n", s.gpBackRetn);
    printf("   Grace Period Archive Retention:  %d\n", s.gpArchRetn);
    printf("   RVK Server Name:                 %s\n", s.adsmServerName);
    printf("   Archive Retention Protection:    %d\n", s.archiveRetentionProtection);
    QEL_TRACE(TR_ORCLEVEL1, " %s: Exit - OK\n\n", fn);
    return 0;
}
