// An author's own header that shares its name with one of the host library's.
#ifndef OWN_DECIMAL_H
#define OWN_DECIMAL_H
inline const char *ownDecimal() { return "the author's decimal.h"; }
#endif
