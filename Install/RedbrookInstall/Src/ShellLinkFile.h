// A shortcut as the package runner writes it: a desktop entry
// "<folder>/<name>.desktop".
#pragma once

#include "Installer/Installer.h"

#include <UnicodeString.h>

#include <string>
#include <vector>

class CShellLinkFile {
public:
    // Reads the entry and resolves its target: for an advertised shortcut
    // (X-Quorvel-Product and X-Quorvel-Component) the component's path as
    // the installer has it, else the program of Exec. A file that cannot be
    // read raises the COM exception a link object raises.
    explicit CShellLinkFile(const NObj::CUnicodeString& path);

    // The icon of the target's file type (HKEY_CLASSES_ROOT ".ext", its
    // class, the class's DefaultIcon "file,index") as Icon and
    // X-Quorvel-IconIndex; false when there is none.
    bool ResolveIcon();
    // Writes the entry back as a whole, beside it and renamed over it; the
    // lines it did not change stay as they were.
    void Save() const;

    const NObj::CUnicodeString& Path() const { return m_path; }
    const NObj::CUnicodeString& Target() const { return m_target; }

private:
    std::string Value(const std::string& key) const;
    void SetValue(const std::string& key, const std::string& value);

    NObj::CUnicodeString m_path;
    NObj::CUnicodeString m_target;
    std::vector<std::string> m_lines;
};
