// Stands in for the installer's elevated child: writes its arguments, one a line, to the file
// named by its first argument, then exits with the code given by its second.
//
//   exit_code_program REPORT CODE [ARGUMENTS...]
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "test_platform.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args = tessaly::test::processArguments(argc, argv);
    if (args.size() < 3)
        return 100;
    std::ofstream report(args[1], std::ios::binary);
    for (std::size_t i = 3; i < args.size(); ++i)
        report << args[i] << '\n';
    report << "end\n";
    return std::stoi(args[2]);
}
