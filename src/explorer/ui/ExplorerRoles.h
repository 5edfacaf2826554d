#pragma once

#include <Qt>

// What the explorer's list models answer beside their texts, so that one
// filter and sort serves both the folders on disk and the ZIP folders.
namespace ExplorerRoles {
enum : int {
  // True for a folder (shown before the files).
  IsFolder = Qt::UserRole + 100,
  // The column's value to sort by (a size or a time); none: the text sorts.
  SortKey,
  // The row's full path, into a ZIP file too ("/d/a.zip/sub/file").
  FullPath,
};
} // namespace ExplorerRoles
