#pragma once
// The console's colours: every escape sequence the program writes, and the one way they are written
// (but the terminal's reset, kResetAttributes, which the terminal layer writes on every way out).
#include <string_view>

#include "system/console_out.h"

namespace kalvo::system {

// Erase the screen, then reset and bold yellow on cyan (banner with CLEAR).
inline constexpr std::string_view kClearScreen = "\x1b[2J\x1b[0;1;33;46m";
// The same on a terminal, with the cursor homed after the erase, as the old console's erase did.
inline constexpr std::string_view kClearScreenHome = "\x1b[2J\x1b[H\x1b[0;1;33;46m";
// Reset, bold yellow on cyan (banner).
inline constexpr std::string_view kBannerColour = "\x1b[0;1;33;46m";
// White on black (end of the banner line).
inline constexpr std::string_view kWhiteOnBlack = "\x1b[37;40m";
// Reset, bold white on black (help screen; after a highlighted record).
inline constexpr std::string_view kBoldWhiteOnBlack = "\x1b[0;1;37;40m";
// White on red (the greeting bar of a date word).
inline constexpr std::string_view kWhiteOnRed = "\x1b[37;41m";
// Black background (end of that bar).
inline constexpr std::string_view kBlackBackground = "\x1b[40m";
// Red on black (the file block).
inline constexpr std::string_view kRedOnBlack = "\x1b[31;40m";
// Reset, bold yellow on black (the keyboard notice).
inline constexpr std::string_view kNoticeColour = "\x1b[0;1;33;40m";
// White on cyan (section header bars).
inline constexpr std::string_view kSectionBar = "\x1b[37;46m";
// Yellow on black (birthdays; after the closing line).
inline constexpr std::string_view kYellowOnBlack = "\x1b[33;40m";
// Green on black (reminders).
inline constexpr std::string_view kGreenOnBlack = "\x1b[32;40m";
// Cyan on black (history).
inline constexpr std::string_view kCyanOnBlack = "\x1b[36;40m";
// Blinking yellow on blue, after the bell (a record of the exact run date).
inline constexpr std::string_view kHighlight = "\x1b[5;33;44m";
// Yellow on red (the pause prompt).
inline constexpr std::string_view kYellowOnRed = "\x1b[33;41m";
// Black on black (what is typed at the pause stays unseen).
inline constexpr std::string_view kBlackOnBlack = "\x1b[30;40m";
// Yellow on blue (the closing line).
inline constexpr std::string_view kYellowOnBlue = "\x1b[33;44m";

// Writes an escape sequence unless no_color: with NOCOLOR every text stays and only the sequences go.
void WriteStyle(ConsoleOut& out, bool no_color, std::string_view sequence);

}  // namespace kalvo::system
