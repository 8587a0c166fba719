// What a folder scan could not read, told on stderr by the commands that scan
// (scan, csv, track): one line per file or folder, each once, so that "why is
// my file not listed?" has its answer where the user looks.
#pragma once

#include "playcore/RecordingSource.h"

#include <set>
#include <string>

class ScanProblemPrinter : public playcore::RecordingSourceEvents {
public:
    explicit ScanProblemPrinter(const char* command) : command_(command) {}
    void ScanProblem(const std::string& path, const std::string& why) override;

private:
    const char* command_;
    std::set<std::string> told_;
};
