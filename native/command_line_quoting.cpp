/*
 * Escapes arguments so that the Windows splitting rules give them back unchanged; buildCommandLine
 * puts the quoted program first, then joinArguments, which runs each argument through
 * quoteArgument.
 */
#include "command_line_quoting.h"

namespace native {

std::string quoteArgument(const std::string& argument) {
    // An empty argument is always quoted, or it would vanish from the split line.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        return argument;
    }
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes mean themselves unless a double quote follows them.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes are doubled so that the closing quote stays a quote: `a b\` becomes `"a
    // b\\"`.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string joinArguments(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) {
            line += ' ';
        }
        line += quoteArgument(argument);
    }
    return line;
}

std::string buildCommandLine(const std::string& program,
                             const std::vector<std::string>& arguments) {
    const std::string line = "\"" + program + "\"";
    return arguments.empty() ? line : line + ' ' + joinArguments(arguments);
}

}  // namespace native
