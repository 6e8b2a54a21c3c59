// zpmapi_rc.h - return codes and reason codes of the Vaultrix client API,
// as one X-macro list: ZPM_RC_LIST(X) calls X(name, code, text) per code.
//
// zpmapi.h turns the list into the ZPM_RC_* constants; the client library
// uses it as the text table of zpmRCMsg. Codes are appended, never
// renumbered. The texts are the library's own; callers must rely on the
// numbers only. A code that is not in the list gets ZPM_RC_TEXT_UNKNOWN.
//
// Reason codes (the out-parameter of zpmEndTxn after 2302) share the number
// space, so zpmRCMsg gives a text for them too.
#ifndef AGENTS_COMMON_ZPMAPI_RC_H
#define AGENTS_COMMON_ZPMAPI_RC_H

// Holds the numbers and texts of the client API's results as data, so that constants and message
// texts come from the same entries and cannot drift apart. Nothing is generated here: the list
// expands only where a user passes in the name of a three-argument macro, and that macro decides
// what each entry becomes. One number space serves both kinds of code, so a number may stand in
// the list once only, whichever prefix its name has. The fallback text is kept apart because it
// belongs to no number.
#define ZPM_RC_LIST(X)                                                                             \
    X(ZPM_RC_OK, 0, "The operation completed successfully.")                                       \
    X(ZPM_RS_ABORT_SYSTEM_ERROR, 1,                                                                \
      "The server met an internal error; the transaction was rolled back.")                        \
    X(ZPM_RC_NO_MATCH, 2, "No object on the server matches the query.")                            \
    X(ZPM_RS_ABORT_NO_MATCH, 3,                                                                    \
      "An object named in the transaction no longer exists on the server; nothing was changed "    \
      "for it.")                                                                                   \
    X(ZPM_RS_ABORT_BY_CLIENT, 4, "The transaction was ended by the client with an abort vote.")    \
    X(ZPM_RS_ABORT_DATA_INCOMPLETE, 5,                                                             \
      "An object of the transaction was started but not ended; the transaction was rolled back.")  \
    X(ZPM_RS_ABORT_STORE_ERROR, 6,                                                                 \
      "The server could not store the object data; the transaction was rolled back.")              \
    X(ZPM_RS_ABORT_TXN_LIMIT, 7, "The transaction holds more objects than the server allows.")     \
    X(ZPM_RC_NAME_TOO_LONG, 23, "A name, password or text is longer than its field allows.")       \
    X(ZPM_RC_PASSWORD_EXPIRED, 52,                                                                 \
      "The password of the node has expired; only a password change is allowed on this session.")  \
    X(ZPM_RC_SESSION_CANCELLED, 69, "The session was cancelled by the server.")                    \
    X(ZPM_RC_FINISHED, 121, "No more data: the query or the object has ended.")                    \
    X(ZPM_RC_FS_NOT_KNOWN, 124, "The filespace is not known to the server.")                       \
    X(ZPM_RC_AUTH_FAILURE, 137,                                                                    \
      "Authentication failure: the node name or the password is not valid.")                       \
    X(ZPM_RC_NODE_LOCKED, 138, "The node is locked on the server.")                                \
    X(ZPM_RC_WILL_ABORT, 157,                                                                      \
      "The server will abort the current transaction; end it and look at the reason code.")        \
    X(ZPM_RC_NULL_OBJNAME, 2000, "The object name pointer is null.")                               \
    X(ZPM_RC_NULL_DATABLK, 2001,                                                                   \
      "The data block pointer is null, or the data block has no buffer.")                          \
    X(ZPM_RC_NULL_BUFFER, 2002, "A required buffer or record pointer is null.")                    \
    X(ZPM_RC_NULL_OBJATTR, 2004, "The object attributes pointer is null.")                         \
    X(ZPM_RC_INVALID_PARM, 2010, "An argument of the call is not valid.")                          \
    X(ZPM_RC_UNKNOWN_VERSION, 2012,                                                                \
      "The structure version of a record is not supported by this library level.")                 \
    X(ZPM_RC_INVALID_HANDLE, 2014, "The session handle is not valid: there is no such session.")   \
    X(ZPM_RC_NOT_SET_UP, 2017, "The API environment has not been set up (zpmSetUp).")              \
    X(ZPM_RC_STORE_ERROR, 2019, "The server store could not be read or written.")                  \
    X(ZPM_RC_MC_NOT_FOUND, 2025, "The management class name is empty or not known to the server.") \
    X(ZPM_RC_OPTIONS_FILE_ERROR, 2030,                                                             \
      "The client options file is missing or holds an invalid option.")                            \
    X(ZPM_RC_BAD_CALL_SEQUENCE, 2033,                                                              \
      "The call is not allowed in the current state of the session.")                              \
    X(ZPM_RC_OWNER_DENIED, 2035, "The session's owner may not act on objects of another owner.")   \
    X(ZPM_RC_LOG_REFUSED, 2041, "The server refused the event-log message.")                       \
    X(ZPM_RC_FS_NOT_REGISTERED, 2060, "The filespace is not registered on the server.")            \
    X(ZPM_RC_FS_ALREADY_REGED, 2062, "The filespace is already registered.")                       \
    X(ZPM_RC_NEWPW_INVALID, 2105, "The new password is empty or not valid.")                       \
    X(ZPM_RC_NOT_SUPPORTED, 2110, "The function is not supported by this server.")                 \
    X(ZPM_RC_MORE_DATA, 2200, "More data follows.")                                                \
    X(ZPM_RC_CHECK_REASON_CODE, 2302, "The transaction was not committed; see the reason code.")   \
    X(ZPM_RC_SERVER_DOWN, -50, "The session could not be started: the server is not reachable.")

// This is a plain string literal, not an entry, so expanding the list yields neither a constant
// nor a table row for it. Code that searches the list has to name it separately, after the search
// has found nothing. For example, 2041 has an entry and 2042 has none, so 2042 ends here. Once a
// number gets its own entry, this text no longer applies to it. The text holds no place for the
// number, so a caller who wants it shown must print it too.
#define ZPM_RC_TEXT_UNKNOWN \
    "The server reported a return code that this library level does not describe."

#endif
