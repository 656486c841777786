#pragma once

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "corlette/cli/port_job.h"

namespace corlette::cli {

/// Progress on standard error and results on standard output, both in UTF-8. On a terminal each port has a
/// line that is redrawn in place; otherwise each change of a port's status is one plain line, without control
/// characters, and a port that transfers gets a plain line with its percentage and bytes every 3 s. Results
/// always go out as plain lines. Used from one thread.
class ProgressDisplay {
public:
    ProgressDisplay(bool terminal, bool quiet, std::FILE* progressStream, std::FILE* resultStream,
                    bool english = true);

    /// Draws the ports' state (on a terminal, call it a few times a second).
    void Update(const std::vector<PortProgress>& ports);
    /// A result line on standard output; a drawn progress block is moved below it.
    void Result(std::u16string_view line);
    /// A line on the progress stream between the results (a station's running count); left out when quiet.
    void Note(std::u16string_view line);
    /// Removes the drawn block (before the program ends).
    void Clear();

private:
    const bool m_terminal;
    const bool m_quiet;
    std::FILE* m_progress;
    std::FILE* m_results;
    int m_drawnLines = 0;
    const bool m_english;
    std::map<std::u16string, std::u16string> m_lastStatus;
    std::map<std::u16string, std::chrono::steady_clock::time_point> m_lastTransferLine;
};

/// The plain line a transferring port gets in a pipe: "pts/3: 37 %, 24064 of 65536 bytes".
std::u16string PipeProgressLine(const PortProgress& port, bool english);

/// The line a port gets on a terminal: name, status and, while it transfers, percent, bytes, speed and time
/// left.
std::u16string ProgressLine(const PortProgress& port);

}  // namespace corlette::cli
