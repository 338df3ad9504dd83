#pragma once
// The peak resident memory of the benchmark process, as every benchmark reports it.

#include <fstream>
#include <string>

namespace BenchSupport {
inline double PeakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

}  // namespace BenchSupport
