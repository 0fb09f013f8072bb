// A fresh directory under /tmp for one test, made the current directory while the object lives.
// The data files are always named relative to the current directory, as the program uses them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zumgrade::test {

class ScratchDir {
public:
    ScratchDir();   // creates the directory and changes into it
    ~ScratchDir();  // changes back and removes the directory with everything in it
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

// Small file helpers for tests, relative to the current directory.
void writeFileBytes(const std::string& name, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readFileBytes(const std::string& name);  // empty when missing
bool fileExists(const std::string& name);
std::vector<std::string> directoryEntries(const std::string& dir = ".");  // sorted, no . and ..

}  // namespace zumgrade::test
