// Packages and transforms from text descriptions.
//
// A description holds one row per line, "Table: value | value ...", the
// values in the table's column order (missing ones at the end are empty);
// "\|", "\\" and "\n" stand for "|", "\" and a line break; blanks around a
// value are dropped; "#" begins a comment line. A value of a Binary column
// is "@file", read relative to the description. Two more forms:
//   Folder: <folder> | <Directory key> | <Feature>
//       every file below the folder becomes a File row with a Component row
//       of its own (its ComponentId a GUID derived from the path, its key
//       path the file) joined to the feature; every sub-folder a Directory
//       row under the given one.
//   Delete Table: key | key ...   (transforms only) removes the row with that key.
// In a package a key may appear once; in a transform a row replaces the
// package's row of the same key.
#pragma once

#include <string>

namespace Installer {

// Empty on success, else "<file>:<line>: <what is wrong>". The output is
// replaced only when the whole description was read.
std::string BuildPackage(const std::string& description, const std::string& output, bool transform);

} // namespace Installer
