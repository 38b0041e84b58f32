/*
 * Gives tests scratch directories that remove themselves, a scoped change of current directory,
 * and whole-file helpers. TempDir and EnterDirectory acquire in the constructor and give back in
 * the destructor; ShortPathCopy keeps its TempDirs in a static map and fills them through
 * CopyTree. Failures surface in different ways: a failed setup or copy throws, a failed read
 * yields an empty string.
 */
#include "support/temp_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

namespace kalvo::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp replaces the X's inside this buffer, so afterwards pattern holds the real name.
  std::string pattern = (fs::temp_directory_path() / "kalvo-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  Path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests take write and search rights away; give them back so that everything can go.
  for (auto it = fs::recursive_directory_iterator(Path, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Never through a symbolic link: one that points at /dev/zero would change the device itself.
    if (it->is_symlink(ignored)) continue;
    // Done before the increment, which is what descends: a directory left at mode 0 is opened up
    // before the walk tries to list it.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(Path, ignored);
}

const std::string& ShortPathCopy(const std::string& source_dir) {
  static std::map<std::string, std::unique_ptr<TempDir>> copies;
  // A source not asked for before gets a null pointer here, which marks its copy as still to be
  // made.
  std::unique_ptr<TempDir>& copy = copies[source_dir];
  if (!copy) {
    copy = std::make_unique<TempDir>();
    CopyTree(source_dir, copy->Path);
  }
  return copy->Path;
}

EnterDirectory::EnterDirectory(const std::string& path) {
  // An open descriptor leads back even if the directory is renamed meanwhile.
  Previous = ::open(".", O_RDONLY | O_DIRECTORY);
  if (::chdir(path.c_str()) != 0) throw std::runtime_error("cannot enter " + path);
}

EnterDirectory::~EnterDirectory() {
  if (Previous >= 0 && ::fchdir(Previous) == 0) ::close(Previous);
}

// The chmod sets the last directory's mode whatever the umask; parents made on the way keep the
// default one.
void MakeDirectory(const std::string& path, unsigned mode) {
  fs::create_directories(path);
  ::chmod(path.c_str(), mode);
}

int MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0 ? 0 : errno; }

int OpenDescriptor(const std::string& path, bool for_writing) {
  return ::open(path.c_str(), for_writing ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY, 0644);
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool PathExists(const std::string& path) {
  std::error_code ignored;
  // The link itself is looked at, so a dangling symbolic link counts as existing.
  return fs::exists(fs::symlink_status(path, ignored));
}

void CopyTree(const std::string& from, const std::string& to) {
  fs::path target(to);
  if (target.has_parent_path()) fs::create_directories(target.parent_path());
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string CrLfLines(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

}  // namespace kalvo::testing
