/*
 * Three lookup tables from keys to pointers: TQueuelist holds several nodes per key, the other two
 * a single one. They store bare pointers and delete no object, so an entry must be removed before
 * its object goes away.
 */
#include "engine/QueueLookupMaps.h"

bool TQueuelist::Add(quint32 Key, QueueTreeNode *FileNode) {
  m_map[Key].Nodes.append(FileNode);
  return true;
}

const TQueuelist::TQueueNode *TQueuelist::Find(quint32 Key) const {
  auto it = m_map.find(Key);
  return it == m_map.end() ? nullptr : &it->second;
}

bool TQueuelist::Remove(quint32 Key, QueueTreeNode *FileNode) {
  auto it = m_map.find(Key);
  if (it == m_map.end()) {
    return false;
  }
  // Takes out one occurrence. The result is true whenever the key exists, even if the node was not
  // listed under it.
  it->second.Nodes.removeOne(FileNode);
  if (it->second.Nodes.isEmpty()) {
    m_map.erase(it);
  }
  return true;
}

bool TDecodelist::Add(const QString &FileId, QueueTreeNode *FileNode) {
  const QString key = FileId.toLower();
  // The first entry stays; ids differing only in case collide.
  if (m_map.contains(key)) {
    return false;
  }
  m_map.insert(key, FileNode);
  return true;
}

QueueTreeNode *TDecodelist::Find(const QString &FileId) const {
  return m_map.value(FileId.toLower(), nullptr);
}

bool TDecodelist::Remove(const QString &FileId) {
  return m_map.remove(FileId.toLower()) > 0;
}

bool TExtrnlist::Add(quint32 Key, TXPATResultData *ResultRow) {
  // An existing key keeps its row and gives false.
  return m_map.emplace(Key, ResultRow).second;
}

TXPATResultData *TExtrnlist::Find(quint32 Key) const {
  auto it = m_map.find(Key);
  return it == m_map.end() ? nullptr : it->second;
}

bool TExtrnlist::Remove(quint32 Key) {
  return m_map.erase(Key) > 0;
}
