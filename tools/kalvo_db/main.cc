#include <string>
#include <vector>

#include "file_store.h"
#include "tool.h"

int main(int argc, char** argv) {
  kalvo::db::IgnoreBrokenPipe();
  std::vector<std::string> args(argv + 1, argv + argc);
  kalvo::db::ToolOutput output;
  int status = kalvo::db::RunKalvoDb(args, output);
  // A report that cannot be written is a failed run, even when every file came out right.
  if (kalvo::db::WriteAll(1, output.Out) != 0 && status == 0) status = 2;
  kalvo::db::WriteAll(2, output.Err);
  return status;
}
