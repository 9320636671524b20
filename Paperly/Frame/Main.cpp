// The program Paperly: its application object, its version block and its entry.

#include "PaperlyApp.h"
#include "ProgramStart.h"

namespace {
CPaperlyApp theApp;
} // namespace

int main(int argc, char** argv)
{
    return StartPaperly(theApp, argc, argv);
}
