#pragma once
// The option flags that the command line sets and every layer reads.

namespace kalvo {

// The option flags and the position of the date word.
struct RunOptions {
  bool Wait = false;
  bool Clear = false;
  bool Once = false;
  bool ShowNotice = true;
  bool Line43 = false;
  bool Line50 = false;
  bool NoPause = false;
  bool NoColor = false;
  bool DirGiven = false;
  bool UseSystemDate = true;
  int DateArgIndex = 0;  // word number, from 1; read only when UseSystemDate is false (wider than
                         // 16 bits, so that a command line of more words cannot wrap it)
  friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

}  // namespace kalvo
