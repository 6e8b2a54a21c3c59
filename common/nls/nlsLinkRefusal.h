// Refusing a file name that is, or may be, a symbolic link, with the
// catalogue messages that tell the user what was found and what was done.
#ifndef COMMON_NLS_NLSLINKREFUSAL_H
#define COMMON_NLS_NLSLINKREFUSAL_H

enum nlLinkFinding { NL_LINK_NONE, NL_LINK_REMOVED, NL_LINK_KEPT };

// NL_LINK_NONE (nothing issued) when name is no symbolic link. Otherwise
// foundMsg (name) is issued; only a confirmed link is removed, which issues
// removedMsg (name, target) and copies both messages to the error log
// (NL_LINK_REMOVED); a name that cannot be examined or removed stays as it
// is and issues keptMsg (name) (NL_LINK_KEPT). target receives the link's
// target (PS_LINK_TARGET_SIZE bytes).
nlLinkFinding nlRefuseSymLink(const char *name, int foundMsg, int removedMsg, int keptMsg,
                              char *target);

#endif
