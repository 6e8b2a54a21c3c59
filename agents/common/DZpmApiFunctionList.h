// The 44 API functions as the access class sees them.
//
// zpmApiFunctions.def is the one list of the API's functions. The access
// class generates from it, per row, a class-wide entry point, a name-table
// row and a wrapper. Most wrappers are the plain frame (trace, time, call,
// trace); the rows marked below have a wrapper written by hand:
//   ZPMW_OWN_SIGNATURE_<name>: the wrapper's parameters differ from the
//     API's (it builds the API's records itself), so it is declared by hand;
//   ZPMW_OWN_BODY_<name>: same parameters, hand-written body.
// ZPMW_IF_PLAIN_DECL(name)(...) / ZPMW_IF_PLAIN_BODY(name)(...) keep their
// argument only for the rows that are not marked.
#ifndef AGENTS_COMMON_DZPMAPIFUNCTIONLIST_H
#define AGENTS_COMMON_DZPMAPIFUNCTIONLIST_H

#define ZPMW_OWN_SIGNATURE_zpmEndGetDataEx ZPMW_PROBE
#define ZPMW_OWN_SIGNATURE_zpmEndSendObjEx ZPMW_PROBE
#define ZPMW_OWN_SIGNATURE_zpmEndTxnEx     ZPMW_PROBE
#define ZPMW_OWN_SIGNATURE_zpmGetNextQObj  ZPMW_PROBE

#define ZPMW_OWN_BODY_zpmEndGetDataEx ZPMW_PROBE
#define ZPMW_OWN_BODY_zpmEndSendObjEx ZPMW_PROBE
#define ZPMW_OWN_BODY_zpmEndTxnEx     ZPMW_PROBE
#define ZPMW_OWN_BODY_zpmGetNextQObj  ZPMW_PROBE
#define ZPMW_OWN_BODY_zpmInit         ZPMW_PROBE
#define ZPMW_OWN_BODY_zpmInitEx       ZPMW_PROBE
#define ZPMW_OWN_BODY_zpmTerminate    ZPMW_PROBE
#define ZPMW_OWN_BODY_zpmRCMsg        ZPMW_PROBE
#define ZPMW_OWN_BODY_zpmRCMsgEx      ZPMW_PROBE

/* Preprocessor test "is this row marked": a marked row's macro expands to
 * two arguments, which shifts the 1 into second place. */
#define ZPMW_CAT(a, b)         ZPMW_CAT_(a, b)
#define ZPMW_CAT_(a, b)        a##b
#define ZPMW_SECOND(a, b, ...) b
#define ZPMW_IS_MARKED(...)    ZPMW_SECOND(__VA_ARGS__, 0, ~)
#define ZPMW_PROBE             ~, 1
#define ZPMW_KEEP_0(...)       __VA_ARGS__
#define ZPMW_KEEP_1(...)

#define ZPMW_IF_PLAIN_DECL(name) \
    ZPMW_CAT(ZPMW_KEEP_, ZPMW_IS_MARKED(ZPMW_CAT(ZPMW_OWN_SIGNATURE_, name)))
#define ZPMW_IF_PLAIN_BODY(name) \
    ZPMW_CAT(ZPMW_KEEP_, ZPMW_IS_MARKED(ZPMW_CAT(ZPMW_OWN_BODY_, name)))

/* (type a, type b) -> (DBaseApiStatus *statusP, type a, type b) */
#define ZPMW_WITH_STATUS(...) (DBaseApiStatus * statusP, __VA_ARGS__)
/* (a, b) -> a, b */
#define ZPMW_UNPAREN(...) __VA_ARGS__

#endif
