#pragma once

// Windows hands a program one command line, which the program splits into arguments by the
// rules of CommandLineToArgvW (and of the C runtime, which follows them). These build a
// command line that those rules split back into exactly the strings given.

#include <string>
#include <vector>

namespace native {

// `argument` as one command-line argument: unchanged when it is not empty and holds no blank,
// tab, line feed, vertical tab or double quote; otherwise in double quotes, with every double
// quote escaped and the backslashes before a double quote (or before the closing quote)
// doubled. UTF-8 in, UTF-8 out.
std::string quoteArgument(const std::string& argument);

// Each argument quoted as above, separated by single blanks: the parameters of a program
// started through the shell.
std::string joinArguments(const std::vector<std::string>& arguments);

// The program path in double quotes (a path cannot hold one), then each argument quoted as
// above, separated by single blanks.
std::string buildCommandLine(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace native
