/*
 * Opens a file whose descriptor a test can hand out for writing, and reads the contents back by
 * path while that descriptor is still open.
 */
#include "support/captured_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "support/temp_dir.h"

namespace kalvo::testing {

CapturedOutput::CapturedOutput(std::string path) : Path(std::move(path)) {
  Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (Fd < 0) throw std::runtime_error("cannot create " + Path);
}

CapturedOutput::~CapturedOutput() { ::close(Fd); }

std::string CapturedOutput::Bytes() const { return ReadFileBytes(Path); }

}  // namespace kalvo::testing
