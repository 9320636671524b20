// Stands in for the Unicode layer: the load hook's tests load it and see it
// loaded.
#include <cstdlib>

__attribute__((constructor)) static void MarkLoaded()
{
    setenv("PAPERLY_TEST_LAYER_LOADED", "1", 1);
}

extern "C" __attribute__((visibility("default"))) int LayerStandInLoaded()
{
    return 145;
}
