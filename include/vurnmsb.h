/*
 * vurnmsb: identifies the workstation it runs on and returns a sealed,
 * single-line report of printable ASCII for a server that recognises
 * stations by it.
 *
 * Calling convention: the three functions are plain C functions, __cdecl
 * (the caller removes the arguments from the stack), exported under their
 * undecorated names from the 32-bit and the 64-bit DLL alike. The header
 * declares the convention, so a host compiled with another default (MSVC's
 * /Gz or /Gr) still calls them right. A host that binds them with
 * GetProcAddress uses the same types:
 *   typedef const char* (__cdecl* PegaConfirmacaoFn)(const char*, const char*, const char*);
 *
 * What comes back: a pointer to a NUL-terminated text in one line, the
 * sealed report, for the server. It is base64 with ';' written for '/', so
 * it holds only letters, digits, '+', ';' and '='. Only a server with the
 * settings this library was built with can open it; the host forwards it as
 * it is. The empty string means there was nothing to report; the pointer is
 * never null. Every call gives another text, also for the same station and
 * arguments: the report carries the time and a counter that advances by one
 * per report.
 *
 * The text is in a buffer owned by the library, one per function and calling
 * thread. It stays valid until the same thread calls the same function
 * again (or the thread ends, or the library is unloaded): copy it before
 * that. The functions may be called from any thread; the library serialises
 * them.
 *
 * The caller's texts (a1 to a5 of PegaSolicitacao, a1 to a3 of
 * PegaConfirmacao) are the request the report answers. The library gives
 * them no meaning: what they say is agreed between the host and its server
 * (an order number, a session, a challenge the server sent, ...). They are
 * NUL-terminated byte strings in any encoding, passed on unchanged; a null
 * pointer counts as an empty text. What the report carries of them:
 *   - the first text, a1, byte for byte, so the server reads it back (keep
 *     it short: the whole report carries it, and a server refuses reports
 *     over its size limit, 1 MiB unless it sets another);
 *   - a checksum of all the texts joined without a separator (a1 a2 a3 a4
 *     a5), with which the server checks that the report answers what it
 *     asked. Joined without a separator, ("12", "3") and ("1", "23") give
 *     the same checksum: put the separators the server expects into the
 *     texts themselves.
 * The two functions differ only in how many texts they take: five for a
 * request (Solicitacao), three for a confirmation (Confirmacao). When all
 * texts are empty, the report is the same as that of IdentificaEstacao,
 * without request fields.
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

/* __cdecl on Windows (MSVC, MinGW and clang all know it); other systems
 * have one C calling convention. */
#if defined(_WIN32)
#define VURNMSB_CALL __cdecl
#else
#define VURNMSB_CALL
#endif

/* The station report alone. */
VURNMSB_API const char* VURNMSB_CALL IdentificaEstacao(void);

/* The station report answering a request of five texts (above). */
VURNMSB_API const char* VURNMSB_CALL PegaSolicitacao(const char* a1, const char* a2, const char* a3,
                                                     const char* a4, const char* a5);

/* The station report answering a confirmation of three texts (above). */
VURNMSB_API const char* VURNMSB_CALL PegaConfirmacao(const char* a1, const char* a2, const char* a3);

#ifdef __cplusplus
}
#endif

#endif /* VURNMSB_H */
