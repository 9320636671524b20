// The Debian packages the product needs at run time, checked against the
// package system's status file before anything is installed.
#pragma once

#include <string>
#include <vector>

namespace Setup {

// The names of a blank-separated list.
std::vector<std::string> PackageNames(const std::string& list);

// The wanted packages that the status file does not list as installed, in
// the order wanted; none when the file cannot be read (no Debian system, so
// nothing to tell).
std::vector<std::string> MissingDebianPackages(const std::vector<std::string>& wanted, const std::string& statusFile);

// The status file: PAPERLY_DPKG_STATUS, else the package system's own.
std::string DebianStatusFile();

} // namespace Setup
