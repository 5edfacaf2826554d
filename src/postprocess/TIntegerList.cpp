/*
 * Keeps keys in ascending order with their payloads in two parallel vectors, so one index
 * addresses all three. Add and Find work by binary search on the keys alone. Range and FindAll use
 * the bucket table instead, so BuildIndex must run after the last change and before they are
 * called.
 */
#include "postprocess/TIntegerList.h"

#include <cstdio>
#include <stdexcept>
#include <string>

int TIntegerList::Add(quint32 Key, qint32 Payload1, qint32 Payload2) {
  int index = 0;
  const bool present = Find(Key, index);
  if (present && Duplicates == DupIgnore) {
    return index;
  }
  if (present && Duplicates == DupError) {
    char text[64];
    std::snprintf(text, sizeof text, "List does not allow duplicates ($0%x)", Key);
    throw std::runtime_error(text);
  }
  // Find leaves the first slot not below Key, so inserting there keeps the order and puts a
  // duplicate ahead of its equals.
  Insert(index, Key, Payload1, Payload2);
  return index;
}

void TIntegerList::Clear() {
  Keys.clear();
  Payloads1.clear();
  Payloads2.clear();
  FirstIndex.clear();
  PrefixBits.clear();
}

bool TIntegerList::Find(quint32 Key, int &Index) const {
  // For keys 10, 20, 20, 30, looking for 20 gives index 1 and true, 25 gives 3 and false, and 40
  // gives 4 and false.
  int lo = 0, hi = int(Keys.size());
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (Keys[size_t(mid)] < Key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  Index = lo;
  return lo < int(Keys.size()) && Keys[size_t(lo)] == Key;
}

void TIntegerList::Insert(int Index, quint32 Key, qint32 Payload1, qint32 Payload2) {
  // The position is not checked against the order; it has to come from Find.
  Keys.insert(Keys.begin() + Index, Key);
  Payloads1.insert(Payloads1.begin() + Index, Payload1);
  Payloads2.insert(Payloads2.begin() + Index, Payload2);
}

void TIntegerList::BuildIndex() {
  FirstIndex.assign(65537, 0);
  PrefixBits.assign((1u << PrefixBitCount) / 32, 0);
  // Counting pass: keys are sorted, so bucket b covers [First[b], First[b+1]).
  for (const quint32 key : Keys) {
    // Counted one slot ahead: key 0x0002ABCD raises slot 3, so after the running sum slot 2 holds
    // the number of keys with smaller prefixes.
    ++FirstIndex[(key >> 16) + 1];
    const quint32 prefix = key >> (32 - PrefixBitCount);
    // Key 0x12345678 has prefix 0x12345, which is bit 5 of word 0x91A.
    PrefixBits[prefix >> 5] |= 1u << (prefix & 31);
  }
  for (size_t b = 1; b < FirstIndex.size(); ++b) {
    FirstIndex[b] += FirstIndex[b - 1];
  }
}

void TIntegerList::Range(quint32 Key, int &Begin, int &End) const {
  Begin = End = 0;
  // Without a built index the range is empty, even if the list holds keys.
  if (FirstIndex.empty()) {
    return;
  }
  const size_t bucket = Key >> 16;
  int i = FirstIndex[bucket];
  const int stop = FirstIndex[bucket + 1];
  while (i < stop && Keys[size_t(i)] < Key) {
    ++i;
  }
  int j = i;
  while (j < stop && Keys[size_t(j)] == Key) {
    ++j;
  }
  Begin = i;
  End = j;
}

bool TIntegerList::FindAll(quint32 Key, TLongwordarray &P1, TLongwordarray &P2) const {
  int begin = 0, end = 0;
  Range(Key, begin, end);
  for (int i = begin; i < end; ++i) {
    P1.push_back(quint32(Payloads1[size_t(i)]));
    P2.push_back(quint32(Payloads2[size_t(i)]));
  }
  return end > begin;
}
