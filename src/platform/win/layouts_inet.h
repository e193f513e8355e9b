// Windows layouts of the HTTP date query, with their sizes asserted.
//
// wininet.dll is not linked: platform/win/wininet_imports.cpp binds the few
// functions the code calls from the system folder on first use.
#pragma once

#include <wininet.h>

#if defined(_WIN64)
static_assert(sizeof(URL_COMPONENTSA) == 104, "URL_COMPONENTSA layout");
#else
// InternetCrackUrlA refuses any other dwStructSize on 32-bit Windows.
static_assert(sizeof(URL_COMPONENTSA) == 60, "URL_COMPONENTSA layout");
#endif
static_assert(sizeof(INTERNET_PORT) == 2, "INTERNET_PORT layout");
static_assert(HTTP_QUERY_DATE == 9, "HTTP_QUERY_DATE");
static_assert(INTERNET_SERVICE_HTTP == 3, "INTERNET_SERVICE_HTTP");
static_assert(INTERNET_OPEN_TYPE_PRECONFIG == 0, "INTERNET_OPEN_TYPE_PRECONFIG");
