#pragma once
// Help: a folder of HTML pages for each interface language. A help file
// "<folder>/<name>.chm" stands for "<folder>/Help/<language>/" ("en", "lt"),
// of the current interface language; any other path names the page folder
// itself. The page of a dialog is its template name with ".htm"; contents,
// index and any topic without a page of its own are "index.htm". Pages open
// in the desktop's browser.

#include "ResourceInfo.h"
#include "UnicodeString.h"

class QWidget;

class CHelpErrorHandler {
public:
    virtual ~CHelpErrorHandler() = default;
    // Shows MSG_HELP_NO_HELP_FILE with the path; false: no help is shown.
    virtual bool OnHelpFileNotFound(const NObj::CUnicodeString& path);
    // Shows MSG_HELP_CANT_RUN_HELP.
    virtual void OnCantRunHelp();
};

// The application's help path ("<program folder>/PaperlyBrisk0.chm").
void SetHelpFilePath(const NObj::CUnicodeString& path);
NObj::CUnicodeString GetHelpFilePath();

// Commands as the frame's help asks them.
enum : int { helpContext = 1, helpIndex = 3, helpFinder = 11 };
enum : int { hhDisplayTopic = 0, hhDisplayToc = 1, hhDisplayIndex = 2 };

// The page folder a help file stands for.
NObj::CUnicodeString HelpFolderOf(const NObj::CUnicodeString& helpFile);
// The page of topic in that folder, or its index page when the topic has
// none (or topic is empty).
NObj::CUnicodeString HelpPageOf(const NObj::CUnicodeString& helpFile, const NObj::CUnicodeString& topic);

// file null: the help path; topic empty: none. 0 on failure.
int ShowHtmlHelp(const char16_t* file, const NObj::CUnicodeString& topic, int command, int data);
// A numbered template has no page: false without showing anything.
bool ShowDialogHelp(QWidget* dialog, const NObj::CResourceId& templateName);
// F1: only without Shift, Ctrl and Alt.
bool ShowHelpInfo(QWidget* dialog, const NObj::CResourceId& templateName, Qt::KeyboardModifiers modifiers);
bool ShowControlContextHelp(QWidget* dialog, const NObj::CResourceId& templateName, QWidget* control, int x, int y);
// -1 for a command without mapping.
int HtmlWinHelp(QWidget* window, int data, int winHelpCommand);
int ShowHelpTopic(QWidget* window, const NObj::CUnicodeString& topic, const char16_t* file);

// A window that ends a mode of its own (a drag, a tracking) when help comes.
class ICancelModeTarget {
public:
    virtual ~ICancelModeTarget() = default;
    virtual void OnCancelMode() = 0;
};
// Closes pop-ups, ends mouse grabs and tells the cancel hooks of the window,
// its top-level window and their descendants, and of the mouse grabber.
void CancelModesForHelp(QWidget* window);
