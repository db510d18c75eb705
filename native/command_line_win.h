#pragma once

// The process's own command line and console on Windows.

#include <string>
#include <vector>

namespace native {

// The program's arguments in UTF-8, program first, split from the wide command line by the
// system's rules (argv of main is in the ANSI code page and loses characters).
std::vector<std::string> commandLineArguments();

// Lets a program built for the windowed subsystem write to the console of the program that
// started it: attaches to the parent's console and points standard output and error at it,
// unless they already go somewhere (a file or a pipe the parent gave). Returns true when
// attached.
bool attachParentConsole();

}  // namespace native
