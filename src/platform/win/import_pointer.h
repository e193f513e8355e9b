// The symbol of the import pointer through which code declared with
// dllimport calls a system function: "__imp_<name>" on x64, where names
// carry no decoration, and "__imp__<name>@<argument bytes>" for __stdcall
// on x86. Defining that pointer ourselves keeps the function out of the
// import table, so that it can be bound on first use instead.
#pragma once

#if defined(_WIN64)
#define VURN_IMPORT_NAME(name, argumentBytes) "__imp_" #name
#else
#define VURN_IMPORT_NAME(name, argumentBytes) "__imp__" #name "@" #argumentBytes
#endif
