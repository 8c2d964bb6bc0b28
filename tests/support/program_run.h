// Running the built command-line simulator from a test, and reading back what
// it wrote.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The whole file, or the empty text when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// s as one word for /bin/sh, whatever it holds.
std::string shellQuote(const std::string& s);

struct ProgramRun {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out, err;
};

// Runs a /bin/sh command line in cwd, which must exist, with standard input
// closed; standard output and error are captured through files there.
ProgramRun runCommandIn(const std::filesystem::path& cwd, const std::string& commandLine);

// Runs karvex-sim in scratchDir, which must exist, with these arguments (each
// passed as one word) and standard input closed; standard output and error
// are captured through files there. A key script's outputs, which are
// relative to the folder the run starts in, land in scratchDir.
ProgramRun runSimulator(const std::vector<std::string>& args, const std::filesystem::path& scratchDir);

}  // namespace testsupport
