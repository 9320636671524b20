// paperly-pkgbuild [--transform] DESCRIPTION OUTPUT
// Builds a package ("*.msi") or, with --transform, a transform ("*.mst")
// from a text description (see Installer/PackageBuilder.h).
#include "Installer/PackageBuilder.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    bool transform = argc > 1 && std::strcmp(argv[1], "--transform") == 0;
    int first = transform ? 2 : 1;
    if (argc - first != 2) {
        std::cerr << "usage: paperly-pkgbuild [--transform] DESCRIPTION OUTPUT\n";
        return 2;
    }
    std::string error = Installer::BuildPackage(argv[first], argv[first + 1], transform);
    if (!error.empty()) {
        std::cerr << error << '\n';
        return 1;
    }
    return 0;
}
