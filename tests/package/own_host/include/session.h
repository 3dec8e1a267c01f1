// An author's own header that shares its name with one of the host library's.
#ifndef OWN_SESSION_H
#define OWN_SESSION_H
inline const char *ownSession() { return "the author's session.h"; }
#endif
