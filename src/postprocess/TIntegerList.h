#pragma once

#include <QtGlobal>

#include <vector>

using TLongwordarray = std::vector<quint32>;

// A sorted multimap of unsigned 32-bit keys, each with two 32-bit payloads:
// the sets' index of not-yet-found blocks by CRC-32. Equal keys stand
// together; with duplicates accepted a later entry goes before the earlier
// ones of the same key.
class TIntegerList {
public:
  enum : quint8 { DupIgnore = 0, DupAccept = 1, DupError = 2 };

  TIntegerList() = default;

  // The index of the entry. With DupIgnore and the key present the existing
  // index is returned; with DupError it throws std::runtime_error.
  int Add(quint32 Key, qint32 Payload1, qint32 Payload2);
  void Clear();
  // Binary search: Index is the first entry whose key is not below Key.
  bool Find(quint32 Key, int &Index) const;
  void Insert(int Index, quint32 Key, qint32 Payload1, qint32 Payload2);
  // Builds the bucket index that FindAll walks. Adding, inserting and
  // clearing do not keep it.
  void BuildIndex();
  // Appends the payloads of every entry with Key, in list order; true when
  // at least one was appended.
  bool FindAll(quint32 Key, TLongwordarray &Payloads1, TLongwordarray &Payloads2) const;

  // The first entry of Key (list order) and the end of its run, for callers
  // that walk without copying; begin == end when there is none.
  void Range(quint32 Key, int &Begin, int &End) const;
  // PrefixBits (after BuildIndex) holds one bit per value of a key's top
  // PrefixBitCount bits: a 128 KB map, which passes over nearly every
  // position of a block scan before the index is touched.
  static constexpr int PrefixBitCount = 20;

  int Count() const { return int(Keys.size()); }

  quint8 Duplicates = DupAccept;
  std::vector<quint32> Keys;
  std::vector<qint32> Payloads1;
  std::vector<qint32> Payloads2;
  // For each value of a key's top 16 bits, the first index of a key with
  // that prefix and, at the next slot, the end of the run (65,537 entries).
  // The wider buckets keep the per-byte look-up of the block scan at one
  // table access even for sets with tens of thousands of blocks.
  std::vector<qint32> FirstIndex;
  std::vector<quint32> PrefixBits; // a key with that prefix exists, one bit each
};
