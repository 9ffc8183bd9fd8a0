// A child process's standard output, in lines, and its exit code.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct Outcome {
    std::vector<std::string> lines;
    DWORD exitCode = 0xFFFFFFFF;
};

// Waits at most 60 s, then ends the process (exit code 99).
Outcome RunCommand(const std::string& commandLine);
