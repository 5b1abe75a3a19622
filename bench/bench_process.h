#pragma once

// What the sound benchmarks share to run programs beside themselves: a started program that
// ends with the benchmark, one line at a time through a pipe, and a child's sound output.

#include "platform/sound_loader.h"
#include "platform/sound_module/sound_module.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

inline bool writeLine(int fd, const std::string& line)
{
    const std::string text = line + "\n";
    return write(fd, text.data(), text.size()) == ssize_t(text.size());
}

inline std::string readLine(int fd)
{
    std::string line;
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// A started program whose end the caller waits for; `in` and `out` become its standard
// input and output where given.
inline pid_t spawn(const std::vector<std::string>& arguments, int in = -1, int out = -1)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // Ends with the benchmark, also when it is killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(1);
    signal(SIGPIPE, SIG_DFL);
    if (in >= 0)
        dup2(in, 0);
    if (out >= 0)
        dup2(out, 1);
    execvp(argv[0], argv.data());
    _exit(127);
}

// A child's sound output as the game makes it: the sound module loaded as the programs load
// it, its output made and asked to connect. Null, said on standard output, without a module.
inline std::unique_ptr<platform::DeviceOutput> preparedOutput(platform::SoundModule*& module)
{
    module = platform::loadSoundModule();
    if (!module) {
        writeLine(1, "error no sound module");
        return nullptr;
    }
    std::unique_ptr<platform::DeviceOutput> output = module->makeOutput();
    output->prepare();
    return output;
}
