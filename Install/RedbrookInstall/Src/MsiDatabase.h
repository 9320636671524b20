// Owning wrappers of the package's database, a view on it and a record;
// every failed call is an internal error.
#pragma once

#include "Installer/Installer.h"

#include <UnicodeString.h>

#include <vector>

namespace Msi {

class CMsiHandleOwner {
public:
    CMsiHandleOwner() = default;
    // A failed close is logged, not raised: a destructor may run while an error unwinds.
    ~CMsiHandleOwner();
    CMsiHandleOwner(const CMsiHandleOwner&) = delete;
    CMsiHandleOwner& operator=(const CMsiHandleOwner&) = delete;

    void Close();
    Installer::Handle Handle() const { return m_handle; }
    bool IsOpen() const { return m_open; }

protected:
    void Take(Installer::Handle handle);

private:
    Installer::Handle m_handle = 0;
    bool m_open = false;
};

class CMsiDatabase : public CMsiHandleOwner {
public:
    void OpenActive(Installer::Handle install);
};

class CMsiView : public CMsiHandleOwner {
public:
    void Open(const CMsiDatabase& database, const NObj::CUnicodeString& query);
    void Execute();
    // With the record's fields for the query's "?" marks.
    void Execute(Installer::Handle parameters);
};

class CMsiRecord : public CMsiHandleOwner {
public:
    // False at the end of the rows, the record left as it was.
    bool Fetch(const CMsiView& view);
    bool HasValue(unsigned field) const;
    NObj::CUnicodeString GetString(unsigned field) const;
};

// The rows of the query on the active database, each with its first columns as texts.
std::vector<std::vector<NObj::CUnicodeString>> SelectRows(Installer::Handle install, const NObj::CUnicodeString& query,
                                                          unsigned columns);

} // namespace Msi
