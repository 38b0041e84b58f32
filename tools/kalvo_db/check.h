#pragma once
// What is wrong with an event file, told in terms of what the program will do with it.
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
// The findings for a file, from its bytes and the lines the program reads from them (null: the
// same lines taken from the bytes by the same rules), in line order.
std::vector<Finding> CheckEventFile(std::string_view path, std::string_view bytes,
                                    const std::vector<events::LineBuffer>* program_lines);

}  // namespace kalvo::db
