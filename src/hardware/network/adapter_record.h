// One enumerated adapter, a fixed-size record, and the order the address
// lists are given in.
#pragma once

#include <vector>

namespace QV::Hardware {

struct AdapterRecord {
  char name[100];         // AdapterName, at most 99 characters kept
  char description[100];  // Description, at most 99 characters kept
  char macText[20];       // MacToText of the first six address bytes
};
static_assert(sizeof(AdapterRecord) == 220, "AdapterRecord is a fixed-size record");

// Greatest address first, compared without regard to case; records with the
// same address keep no particular order.
void SortAdapterRecords(std::vector<AdapterRecord>& records);

// The same order for address texts.
bool MacTextGreater(const char* a, const char* b);

}  // namespace QV::Hardware
