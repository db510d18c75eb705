#include "batch.h"

int main(int argc, char** argv) {
    return easel::easelMain(argc, argv);
}
