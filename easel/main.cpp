#include <cstdio>
#include <cstring>

#include "batch.h"
#include "main_window.h"

int main(int argc, char** argv) {
    // Answered before anything starts: needs no display and registers nothing.
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--version") == 0) {
            std::printf("easel %s\n", TESSALY_VERSION);
            return 0;
        }
    }
    return easel::easelMain(argc, argv, easel::runWindow);
}
