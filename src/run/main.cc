// The program's entry: the words and the environment go to the run sequence, which never returns.
#include "run/run_sequence.h"

int main(int argc, char** argv) { kalvo::run::RunProgram(argc, argv); }
