/* A native host written in C against the public header, linked with the
 * library (its import library on Windows). It prints the three results. */
#include <stdio.h>
#include <string.h>

#include "vurnmsb.h"

int main(void) {
  char first[4096];
  const char* r = IdentificaEstacao();
  if (r == NULL || strlen(r) >= sizeof first) return 1;
  /* A result stays valid until the same function is called again. */
  strcpy(first, r);
  printf("%s\n", first);
  printf("%s\n", PegaSolicitacao("1234", "5", "", "678", "9"));
  printf("%s\n", PegaConfirmacao("a", NULL, ""));
  return first[0] == '\0';
}
