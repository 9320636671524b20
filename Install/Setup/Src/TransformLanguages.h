// The installation's languages: transforms beside the launcher named by a
// Windows language identifier ("1063.mst"), and the default among them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Setup {

// The English name of a language identifier; empty for one not in the table.
std::string GetLanguageName(std::uint16_t language);

// The languages of the folder's transforms, in the order the folder lists
// them; names that are no known identifier ("readme.mst", "99999.mst") are passed over.
std::vector<std::uint16_t> GetTransformLanguages(const std::string& folder);

// The system's language when there is a transform for it, else the first of
// the same primary language, else the application's language, else 1033,
// else 0.
std::uint16_t GetDefaultInstallationLanguage(const std::vector<std::uint16_t>& languages, std::uint16_t system,
                                             std::uint16_t application);

} // namespace Setup
