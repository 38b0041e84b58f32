#pragma once
// The tool's files: whole reads, and replacing a file so that it is never seen half written.
#include <string>
#include <string_view>

namespace kalvo::db {

// The whole content of a regular file; 0 or the errno.
int ReadWholeFile(const std::string& path, std::string& bytes);
// Whether anything, a dangling link included, has this name.
bool PathExists(const std::string& path);
// Whether the path names a directory.
bool IsDirectory(const std::string& path);
// Puts bytes in place of a file (or creates it) through a new file in the same directory that is
// renamed over the old one; with a backup, the old bytes go to path + ".bak" the same way first.
// 0 or the errno of the step that failed, and then the file is as it was.
int ReplaceFile(const std::string& path, std::string_view bytes, const std::string* backup);
// Writes all of text to a descriptor; 0 or the errno.
int WriteAll(int fd, std::string_view text);
// Lets a write to a closed pipe fail with EPIPE instead of ending the process.
void IgnoreBrokenPipe();
// The text of an errno.
std::string ErrorText(int error);

}  // namespace kalvo::db
