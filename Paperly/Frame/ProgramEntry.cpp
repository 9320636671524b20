#include "ProgramEntry.h"

#include "NimboApp.h"

#include "Exceptions.h"
#include "ThreadData.h"

int RunProgram(CNimboApp& app, int argc, char** argv)
{
    NObj::EndStaticPart();
    if (NObj::GetErrorFlag()) {
        NObj::BeginStaticPart();
        return -1;
    }
    int code = -1;
    try {
        NObj::CUnicodeString line;
        for (int i = 1; i < argc; ++i) {
            if (i > 1)
                line += u' ';
            line += NObj::CUnicodeString(argv[i], 65001);
        }
        app.SetCommandLine(line);
        code = app.Run();
    } catch (NObj::CException* e) {
        e->Warning();
        e->Delete();
        code = -1;
    }
    // The globals are destroyed inside the static part.
    NObj::BeginStaticPart();
    return code;
}
