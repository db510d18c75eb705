#pragma once

// The job thread: starts the companion program, serves its requests over a fresh pipe through
// the job's Communicator, reports a failed conversation and closes the progress window.

#include <string>

#include "communicator.h"

namespace plugin {

// The prefix of every pipe name; ten lower-case letters follow it.
inline constexpr char kPipeNamePrefix[] = "tessaly_pipe_";

// The heading of the box that shows a failed conversation.
inline constexpr char kJobErrorHeading[] = "Error running Tessaly plugin";

// A new pipe name: kPipeNamePrefix and ten letters 'a'..'z' drawn from the system's random
// source, so that a name cannot be guessed and two jobs (in two hosts) never share one.
std::string makePipeName();

// The body of the job thread; never throws. Runs the companion at findCompanionExecutable()
// with `communicator` serving it. A conversation that ends in an error shows the error box on
// the main thread (waiting until the user has closed it); then the communicator's `finished`
// callback runs on the main thread. After that the thread touches nothing of the job: the main
// thread may destroy the communicator as soon as its loop has ended.
void runCompanionJob(Communicator* communicator);

// The same with the program given, for tests and for hosts that keep the program elsewhere.
void runCompanionJob(Communicator* communicator, const std::string& programPath);

// Starts the job thread for `communicator` (not owned; it must live until `finished` has run)
// and detaches it. Raises the thread library's std::system_error when no thread can be started.
void startCompanionJob(Communicator* communicator);

}  // namespace plugin
