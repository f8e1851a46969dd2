/* Random bytes for security material, from the system's cryptographically secure source. */
#ifndef FMTLIB_RANDOM_H
#define FMTLIB_RANDOM_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fills exactly `length` bytes; 0, or -1 when the source cannot deliver. */
int FmtLibRandomBytes(void* out, size_t length);

#ifdef __cplusplus
}
#endif

#endif
