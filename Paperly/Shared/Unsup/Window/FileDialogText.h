#pragma once
// The texts of the file and folder dialogs in the interface language: their
// labels, buttons and questions.

#include "Messages.h"

#include <QString>

class QFileDialog;

// The string resources of the default captions.
enum : int { kOpenCaption = 0xF000, kSaveAsCaption = 0xF001, kAllFilesFilter = 0xF002 };

extern NObj::CMessage MSG_FILEDLG_LOOK_IN;
extern NObj::CMessage MSG_FILEDLG_FILE_NAME;
extern NObj::CMessage MSG_FILEDLG_FILE_TYPE;
extern NObj::CMessage MSG_FILEDLG_OPEN;
extern NObj::CMessage MSG_FILEDLG_SAVE;
extern NObj::CMessage MSG_FILEDLG_FILE_NOT_FOUND;
extern NObj::CMessage MSG_FILEDLG_PATH_NOT_FOUND;
extern NObj::CMessage MSG_FILEDLG_READ_ONLY;
extern NObj::CMessage MSG_FILEDLG_REPLACE;
extern NObj::CMessage MSG_FOLDERDLG_CAPTION;
extern NObj::CMessage MSG_FOLDERDLG_FOLDER;

void SetFileDialogTexts(QFileDialog& dialog, bool open);
void SetFolderDialogTexts(QFileDialog& dialog);
// Every file, under the resources' "All Files" text.
QString AllFilesFilter();
