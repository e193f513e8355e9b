/* Compiled with stdcall as the default convention (gcc -mrtd, as MSVC's
 * /Gz): the header must still declare the three functions __cdecl, the
 * convention the DLL exports them with, or these pointers do not take them. */
#include "vurnmsb.h"

typedef const char*(__cdecl* IdentifyFunction)(void);
typedef const char*(__cdecl* RequestFunction)(const char*, const char*, const char*, const char*, const char*);
typedef const char*(__cdecl* ConfirmFunction)(const char*, const char*, const char*);

IdentifyFunction identify = IdentificaEstacao;
RequestFunction request = PegaSolicitacao;
ConfirmFunction confirm = PegaConfirmacao;
