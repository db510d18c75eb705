#pragma once

// What start-up needs of the operating system before Qt is running.

#include <QStringList>

// The program's arguments as texts, program path first. Taken from the system where argv
// would lose characters; here argv is already UTF-8.
QStringList process_arguments(int argc, char** argv);

// Lets log lines mirrored to standard output reach the console the program was started from.
// Here standard output already is the parent's, so there is nothing to do.
void attach_parent_console();
