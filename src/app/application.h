#pragma once

// Runs the program: start-up sequence, event loop, closing. Returns the exit code.
int RunTilo(int argc, char *argv[]);
