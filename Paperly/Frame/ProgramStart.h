#pragma once
// The program as its user starts it. main calls this one function: with a
// display it wires every seam of the window program (the dialogs, the
// request dispatcher, the long-operation sink, the image library's wait
// cursor, the help file, and the main frame's menu and accelerators through
// its template); without one only the batch mode's smaller set. Then the
// application runs. The program tests start the program through it too.

class CPaperlyApp;

// argv as main received it; the result is the exit code.
int StartPaperly(CPaperlyApp& app, int argc, char** argv);
