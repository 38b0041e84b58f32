/*
 * Appends an escape sequence to the output unless colour is off.
 */
#include "system/console_style.h"

namespace kalvo::system {

void WriteStyle(ConsoleOut& out, bool no_color, std::string_view sequence) {
  if (!no_color) Write(out, sequence);
}

}  // namespace kalvo::system
