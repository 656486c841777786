/*
 * Turns raw path lists into the candidates a port list shows, leaving the platform's part, whether
 * an extra path exists, to a predicate the caller passes in.
 */
#include "platform/serial/port_list.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <utility>

namespace platform {

bool NaturalLess(const std::string& a, const std::string& b)
{
    auto split = [](const std::string& s) {
        size_t digits = s.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) {
            --digits;
        }
        const std::string number = s.substr(digits);
        // A name without trailing digits gets -1, so "ttyS" sorts before "ttyS0".
        return std::make_pair(s.substr(0, digits),
                              number.empty() ? -1L : std::strtol(number.c_str(), nullptr, 10));
    };
    return split(a) < split(b);
}

std::vector<std::string> SplitPortList(const std::string& list, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= list.size()) {
        // No further separator gives npos, clamped to the list's end; start then becomes size + 1
        // and ends the loop. "a::b" gives "a" and "b".
        const size_t end = std::min(list.find(separator, start), list.size());
        if (end > start) {
            parts.push_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

std::vector<PortCandidate> PortCandidates(const std::vector<std::string>& paths,
                                          const std::vector<std::string>& extraPaths,
                                          const std::function<bool(const std::string&)>& exists)
{
    std::vector<PortCandidate> ports;
    std::set<std::string> seen;
    for (const auto& path : paths) {
        // Duplicates are matched as exact text, so two spellings of one device stay two entries.
        if (seen.insert(path).second) {
            ports.push_back({path, PortDisplayName(path)});
        }
    }
    for (const auto& path : extraPaths) {
        // The existence test comes last, so it runs only for new, non-empty paths.
        if (!path.empty() && seen.count(path) == 0 && exists(path)) {
            seen.insert(path);
            ports.push_back({path, PortDisplayName(path)});
        }
    }
    return ports;
}

}  // namespace platform
