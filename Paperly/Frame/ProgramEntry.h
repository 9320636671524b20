#pragma once
// The program's entry around the application: the foundation's static part
// ends before it and begins again after it, and an exception that escapes
// the application is shown and ends the program with -1.

class CNimboApp;

// arguments: the command line without the program's name, joined by blanks.
int RunProgram(CNimboApp& app, int argc, char** argv);
