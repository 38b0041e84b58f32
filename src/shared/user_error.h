#pragma once
// A user error as a value: the operation that finds it returns it and writes nothing, and the run
// sequence alone writes its line and ends the run with the help screen.
#include <optional>
#include <string>

#include "shared/exit_code.h"

namespace kalvo {

// The status the run ends with and the line that tells the user why.
struct UserError {
  ExitCode Code = ExitCode::Ok;
  std::string Line;  // the whole message line without its line end
};

// Nothing when the operation went through.
using MaybeUserError = std::optional<UserError>;

}  // namespace kalvo
