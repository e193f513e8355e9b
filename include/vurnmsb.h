/*
 * vurnmsb: identifies the workstation it runs on and returns a sealed,
 * single-line report of printable ASCII for a server that recognises
 * stations by it.
 *
 * Each function returns a pointer to a NUL-terminated buffer owned by the
 * library, one buffer per function and calling thread. The pointer stays
 * valid until the same thread calls the same function again (or the thread
 * ends, or the library is unloaded): copy the text before that. A null
 * argument counts as an empty string. The functions may be called from any
 * thread; the library serialises them.
 * An operation that finds nothing to report returns an empty string, never a
 * null pointer.
 */
#ifndef VURNMSB_H
#define VURNMSB_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && !defined(VURNMSB_BUILDING)
#define VURNMSB_API __declspec(dllimport)
#else
#define VURNMSB_API
#endif

/* The station report alone. */
VURNMSB_API const char* IdentificaEstacao(void);

/* The station report with request fields derived from five caller texts. */
VURNMSB_API const char* PegaSolicitacao(const char* a1, const char* a2, const char* a3, const char* a4,
                                        const char* a5);

/* The station report with request fields derived from three caller texts. */
VURNMSB_API const char* PegaConfirmacao(const char* a1, const char* a2, const char* a3);

#ifdef __cplusplus
}
#endif

#endif /* VURNMSB_H */
