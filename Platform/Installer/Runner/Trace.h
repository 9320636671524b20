// The runner's trace (/L) and its dump of the final state (--dump); values
// of hidden properties never reach either.
#pragma once

#include <fstream>
#include <map>
#include <set>
#include <string>

namespace Installer::Runner {

class CTrace {
public:
    // No file: the trace is off.
    explicit CTrace(const std::string& file = {});
    void Hide(const std::u16string& value);
    void Line(const std::string& text);
    // The text with every hidden value replaced by "**********".
    std::string Masked(std::string text) const;

private:
    std::ofstream m_out;
    std::set<std::string> m_hidden;
};

// JSON of the final properties and feature states (hidden values masked).
bool WriteDump(const std::string& file, const CTrace& trace, const std::map<std::u16string, std::u16string>& properties,
               const std::map<std::u16string, std::pair<int, int>>& features);

} // namespace Installer::Runner
