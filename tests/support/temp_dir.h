#pragma once
// Scratch directories and whole files for the tests.
#include <string>

namespace kalvo::testing {

// A fresh directory, removed with everything in it when the test ends.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path;
  // The path of a name inside it.
  std::string operator/(const std::string& name) const { return Path + "/" + name; }
};

// A copy of a directory of the source tree at a short path, made once and kept while the test
// process lasts: KALVO names a data directory in at most 64 characters, and the clone may lie
// deeper than that.
const std::string& ShortPathCopy(const std::string& source_dir);

// Makes a directory the current one for its lifetime, then returns to where the test was.
struct EnterDirectory {
  explicit EnterDirectory(const std::string& path);
  ~EnterDirectory();
  EnterDirectory(const EnterDirectory&) = delete;
  EnterDirectory& operator=(const EnterDirectory&) = delete;
  int Previous = -1;
};

// Writes bytes to a file, creating its directory.
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Makes a directory (and its parents) with the mode.
void MakeDirectory(const std::string& path, unsigned mode = 0755);
// Makes a FIFO, readable and writable by everyone; 0 or the errno.
int MakeFifo(const std::string& path);
// Opens any file (a device too) for reading or for writing; the descriptor, or -1.
int OpenDescriptor(const std::string& path, bool for_writing);
// Whether a path exists.
bool PathExists(const std::string& path);
// Copies a directory tree, or one file.
void CopyTree(const std::string& from, const std::string& to);
// Event-file lines joined with CR LF after each.
std::string CrLfLines(std::initializer_list<std::string> lines);

}  // namespace kalvo::testing
