#pragma once
// Files by handle, with the DOS open-mode byte's access bits and DOS-like results.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvo::system {

// DOS open-mode bytes: the access in bits 0-2, the sharing in bits 4-6 (which the opens here
// leave to the file's permissions).
inline constexpr std::uint8_t kAccessBits = 0x07;
inline constexpr std::uint8_t kModeRead = 0x00;
inline constexpr std::uint8_t kModeWrite = 0x01;
inline constexpr std::uint8_t kModeReadWrite = 0x02;  // in compatibility mode: DosOpenMode at start-up
inline constexpr std::uint8_t kDenyNone = 0x40;

enum class SeekOrigin { Start, Current, End };

// A file's modification time in local time, to the second.
struct FileTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// Opens an existing regular file with the access that bits 0-2 of a DOS open-mode byte ask for
// (0 read, 1 write, 2 both). 0 and the handle in fd, or the errno. A file whose mode has no write
// bit at all is read-only for everyone, root included, as the DOS read-only attribute is; a running
// program, which Linux never opens for writing, is handed out read-only when both were asked for.
// Before a write open the name is looked at without following it: a symbolic link counts only
// when the running user or root made it (FollowOwnLinks), and only a regular file is opened, never
// a device, a FIFO or a directory (and without becoming the controlling terminal, without waiting).
int OpenFile(const std::string& name, std::uint8_t mode, int& fd);
// Creates a regular file, or truncates an existing one; 0 and the handle in fd, or the errno.
int CreateFile(const std::string& name, std::uint8_t mode, int& fd);
// Reads up to size bytes; got is 0 at the end of the file. 0 or the errno.
int ReadFile(int fd, char* buffer, std::size_t size, std::size_t& got);
// Writes all of data. A write of 0 bytes sets the file's size to the current position. 0 or errno.
int WriteFile(int fd, const char* data, std::size_t size);
// Writes all of bytes, however many writes it takes; 0 or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes);
// Moves the file position; 0 and the new position, or the errno.
int SeekFile(int fd, std::int64_t offset, SeekOrigin origin, std::int64_t& position);
// Closes a handle; 0 or the errno.
int CloseFile(int fd);
// Reads the modification time; 0 or the errno.
int GetFileTime(int fd, FileTime& time);
// Sets the modification time (and the access time with it); 0 or the errno.
int SetFileTime(int fd, const FileTime& time);
// Sets the modification time to now, which a user who may write the file but does not own it
// is still allowed to do; 0 or the errno.
int TouchFile(int fd);

}  // namespace kalvo::system
