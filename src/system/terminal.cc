#include "system/terminal.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstring>

#include "system/console_style.h"

namespace kalvo::system {

namespace {
// Read by the Ctrl-C handler, so plain flags that a signal may see at any moment.
volatile std::sig_atomic_t g_terminal = 0;
volatile std::sig_atomic_t g_coloured = 0;       // an ESC has gone (or is going) out
volatile std::sig_atomic_t g_at_line_start = 1;  // the last byte written was LF, or none yet

void WriteQuietly(const char* text, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(1, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}
}  // namespace

ConsoleKind ExamineConsole() {
  ConsoleKind kind;
  kind.Terminal = ::isatty(1) == 1;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = ::nl_langinfo(CODESET);
    kind.Utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  g_terminal = kind.Terminal ? 1 : 0;
  return kind;
}

// Off a terminal there is nothing to reset: the output is not looked at again.
void NoteOutputStarted(std::string_view bytes) {
  if (g_terminal == 0 || bytes.empty()) return;
  if (g_coloured == 0 && bytes.find('\x1b') != std::string_view::npos) g_coloured = 1;
  g_at_line_start = 0;  // a write cut short by Ctrl-C may have left a line open
}

void NoteOutputDone(std::string_view bytes) {
  if (g_terminal != 0 && !bytes.empty()) g_at_line_start = bytes.back() == '\n' ? 1 : 0;
}

void ResetTerminal() {
  if (g_terminal == 0 || g_coloured == 0) return;
  if (g_at_line_start == 0) WriteQuietly("\r\n", 2);
  WriteQuietly(kResetAttributes.data(), kResetAttributes.size());
  g_coloured = 0;
  g_at_line_start = 1;
}

}  // namespace kalvo::system
