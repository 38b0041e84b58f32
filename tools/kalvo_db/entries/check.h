#pragma once
// What is wrong with an event file, told in terms of what the program will do with it.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "events/text_stream.h"

namespace kalvo::db {

// One finding: the line it is about (from 1) and what the program will do.
struct Finding {
  int Line = 0;
  std::string Message;
};

// Whether the program's text layer can open a file under this name (it keeps 79 characters of it).
bool FitsStreamName(std::string_view path);
// Reads a file through the program's own text layer: 0 and its lines, each buffer holding past its
// length what the lines before it left there, as the program's line buffer does; or the error number.
int ReadAsProgram(const std::string& path, std::vector<events::LineBuffer>& lines);
// Where a check reads a file's bytes: an open file, read twice.
struct ByteSource {
  int Fd;  // open for reading, and seekable
};
// Reads the next piece; got is 0 at the end. 0 or the errno.
int ReadSome(ByteSource& source, char* buffer, std::size_t size, std::size_t& got);
// Checks a file in constant memory and hands each finding to report, in line order: its bytes
// are read twice, once for the facts the first lines' findings depend on, once line by line; with
// through_program the lines the checks look at are those the program's own text layer reads from
// path. 0 or the error number of a read.
int CheckStream(std::string_view path, ByteSource& source, bool through_program,
                const std::function<void(const Finding&)>& report);

}  // namespace kalvo::db
