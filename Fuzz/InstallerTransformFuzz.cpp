// The installer's transforms: any file applied as a transform to the
// engine tests' product package, then the package read and costed as the
// runner would (Fuzz/InstallerFuzzSupport.h).

#include "InstallerFuzzSupport.h"

#include "Installer/PackageBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string package = [] {
        Fuzzing::SetUpProcess();
        const std::string path = Fuzzing::Folder() + "/product.msi";
        if (!Installer::BuildPackage(FUZZ_INSTALLER_DATA "/Product.txt", path, false).empty())
            Fuzzing::Finding("the product package cannot be built");
        return path;
    }();
    Fuzzing::ExercisePackage(package, {Fuzzing::WriteInput("input.mst", data, size)});
    return 0;
}
