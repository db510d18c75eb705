#include "batch.h"
#include "main_window.h"

int main(int argc, char** argv) {
    return easel::easelMain(argc, argv, easel::runWindow);
}
