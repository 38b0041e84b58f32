#include "system/terminal.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstring>

namespace kalvo::system {

namespace {
// Read by the signal handlers, so plain flags that a signal may see at any moment.
volatile std::sig_atomic_t g_terminal = 0;
volatile std::sig_atomic_t g_coloured = 0;       // an ESC has gone (or is going) out
volatile std::sig_atomic_t g_at_line_start = 1;  // the last byte written was LF, or none yet
// What the bytes handed to write leave in force, packed: one store that a handler sees whole. It
// counts a piece as soon as its write starts, so that a stop in the middle of the write puts back
// the colours that the rest of the piece, written after the continue, goes on from.
volatile std::sig_atomic_t g_rendition = 0;
volatile std::sig_atomic_t g_restore_owed = 0;  // reset for a stop: the colours go back on the continue

ColourTracker g_written;  // follows the bytes written, each once; only the run itself reads it

void WriteQuietly(const char* text, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(1, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Attributes in bits 0-8, foreground in 9-15, background in 16-22: every value fits in 7 bits.
std::sig_atomic_t Pack(const Rendition& r) { return r.Attributes | r.Foreground << 9 | r.Background << 16; }
Rendition Unpack(std::sig_atomic_t packed) {
  return {static_cast<std::uint16_t>(packed & 0x1FF), static_cast<std::uint8_t>(packed >> 9 & 0x7F),
          static_cast<std::uint8_t>(packed >> 16 & 0x7F)};
}

// Another process group holds the terminal: this process is a job in the background.
bool InBackground() {
  pid_t foreground = ::tcgetpgrp(1);
  return foreground > 0 && foreground != ::getpgrp();
}

void ApplyParameter(ColourTracker& t) {
  int p = t.Parameter;
  t.Parameter = 0;
  if (t.Ignored || t.SkipRest) return;
  Rendition& r = t.Building;
  if (p == 0) {
    r = {};
  } else if (p <= 9) {
    r.Attributes |= static_cast<std::uint16_t>(1u << (p - 1));
  } else if (p == 22) {
    r.Attributes &= static_cast<std::uint16_t>(~0x3u);  // neither bold nor faint
  } else if (p == 25) {
    r.Attributes &= static_cast<std::uint16_t>(~0x30u);  // neither blink
  } else if (p >= 23 && p <= 29 && p != 26) {
    r.Attributes &= static_cast<std::uint16_t>(~(1u << (p - 21)));
  } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
    r.Foreground = static_cast<std::uint8_t>(p);
  } else if (p == 39) {
    r.Foreground = 0;
  } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
    r.Background = static_cast<std::uint8_t>(p);
  } else if (p == 49) {
    r.Background = 0;
  } else if (p == 38 || p == 48) {
    // A colour by number or by RGB, whose arguments would read as attributes: taken as the
    // terminal's own, which is what a reset shows.
    (p == 38 ? r.Foreground : r.Background) = 0;
    t.SkipRest = true;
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
  ColourTracker ahead = g_written;
  TrackColours(ahead, bytes);
  g_rendition = Pack(ahead.Current);
}

void NoteOutputDone(std::string_view bytes) {
  if (g_terminal == 0 || bytes.empty()) return;
  TrackColours(g_written, bytes);
  g_at_line_start = bytes.back() == '\n' ? 1 : 0;
}

void ResetTerminal() {
  if (g_terminal == 0 || g_coloured == 0) return;
  if (g_at_line_start == 0) WriteQuietly("\r\n", 2);
  WriteQuietly(kResetAttributes.data(), kResetAttributes.size());
  g_coloured = 0;
  g_at_line_start = 1;
}

void ResetTerminalForStop() {
  if (g_terminal == 0 || g_coloured == 0) return;
  ResetTerminal();
  g_restore_owed = 1;
}

void RestoreTerminalAfterStop() {
  if (g_restore_owed == 0 || InBackground()) return;
  g_restore_owed = 0;
  char room[kColourSequenceRoom];
  std::size_t size = ColourSequence(Unpack(g_rendition), room);
  if (size == 0) return;
  g_coloured = 1;
  WriteQuietly(room, size);
}

void TrackColours(ColourTracker& t, std::string_view bytes) {
  using Stage = ColourTracker::Stage;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (t.At == Stage::Text) {
      i = bytes.find('\x1b', i);
      if (i == std::string_view::npos) return;
      t.At = Stage::Escape;
      continue;
    }
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B) {  // starts over, within a sequence too
      t.At = Stage::Escape;
    } else if (t.At == Stage::Escape) {
      if (c == '[') {
        t.At = Stage::Parameters;
        t.Building = t.Current;
        t.Parameter = 0;
        t.Ignored = t.SkipRest = false;
      } else {
        t.At = Stage::Text;  // another kind of escape, which no colour comes from
      }
    } else if (c >= '0' && c <= '9') {
      if (t.Parameter < 1000) t.Parameter = t.Parameter * 10 + (c - '0');
    } else if (c == ';') {
      ApplyParameter(t);
    } else if (c == ':') {
      ApplyParameter(t);
      t.SkipRest = true;  // sub-parameters: a kind of underline or colour the tracker does not follow
    } else if ((c >= 0x20 && c <= 0x2F) || (c >= 0x3C && c <= 0x3F)) {
      t.Ignored = true;  // an intermediate or a private marker: not a plain SGR
    } else if (c >= 0x40 && c <= 0x7E) {
      ApplyParameter(t);
      if (c == 'm' && !t.Ignored) t.Current = t.Building;
      t.At = Stage::Text;
    } else if (c == 0x18 || c == 0x1A || c >= 0x80) {
      t.At = Stage::Text;  // cancelled
    }
    // Any other control character is carried out by the terminal and leaves the sequence open.
  }
}

std::size_t ColourSequence(const Rendition& rendition, char (&room)[kColourSequenceRoom]) {
  if (rendition == Rendition{}) return 0;
  std::size_t size = 0;
  auto put = [&](char c) { room[size++] = c; };
  auto parameter = [&](int value) {
    put(';');
    if (value >= 100) put(static_cast<char>('0' + value / 100));
    if (value >= 10) put(static_cast<char>('0' + value / 10 % 10));
    put(static_cast<char>('0' + value % 10));
  };
  put('\x1b');
  put('[');
  put('0');
  for (int i = 0; i < 9; ++i) {
    if (rendition.Attributes & (1u << i)) parameter(i + 1);
  }
  if (rendition.Foreground != 0) parameter(rendition.Foreground);
  if (rendition.Background != 0) parameter(rendition.Background);
  put('m');
  return size;
}

}  // namespace kalvo::system
