/* A component for the loader's tests: its entry point answers 42. */
int ProbeEntry(void)
{
    return 42;
}
