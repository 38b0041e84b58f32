/*
 * Hands the arguments, without the program's name, to KalvoDbMain.
 */
#include <string>
#include <vector>

#include "tool.h"

int main(int argc, char** argv) { return kalvo::db::KalvoDbMain(std::vector<std::string>(argv + 1, argv + argc)); }
