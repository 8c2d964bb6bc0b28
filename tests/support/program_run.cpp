/*
 * Runs shell commands for tests and collects their exit code and output. runSimulator quotes the
 * program and its arguments with shellQuote and passes the line to runCommandIn, which reads the
 * captured files back with readFile.
 */
#include "support/program_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q.append("'\\''");
        else
            q.push_back(c);
    }
    q.push_back('\'');
    return q;
}

ProgramRun runCommandIn(const std::filesystem::path& cwd, const std::string& commandLine) {
    const std::filesystem::path out = cwd / "stdout", err = cwd / "stderr";
    const std::string cmd = "cd " + shellQuote(cwd.string()) + " && " + commandLine + " </dev/null >" +
                            shellQuote(out.string()) + " 2>" + shellQuote(err.string());
    // system returns a wait status, not the exit code, so the code has to be unpacked from it.
    const int status = std::system(cmd.c_str());
    ProgramRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

ProgramRun runSimulator(const std::vector<std::string>& args, const std::filesystem::path& scratchDir) {
    // In scratchDir, so that a key script's outputs (relative to the folder
    // the run starts in) land there.
    std::string cmd = shellQuote(KARVEX_SIM_EXE);
    for (const std::string& a : args) cmd.append(" ").append(shellQuote(a));
    return runCommandIn(scratchDir, cmd);
}

}  // namespace testsupport
