#pragma once
// A 50-page form package, as a large form comes: every page a 2480 x 3508
// black-and-white image (the ten form pages over again, as uncompressed TIFF
// in hexadecimal text) with 40 fields of every kind a package holds. Written
// once into the benchmark inputs' folder.

#include <string>

namespace FormPackage {

constexpr int kPages = 50;
constexpr int kFieldsPerPage = 40;

// The package's path, made when it is missing.
const std::string& PackagePath();

} // namespace FormPackage
