// Loaded in place of the PDF library: the tests only ask whether it loaded.
extern "C" __attribute__((visibility("default"))) int PixwellPdfStandIn()
{
    return 1;
}
