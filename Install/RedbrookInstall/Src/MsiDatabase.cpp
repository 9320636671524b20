#include "MsiDatabase.h"

#include "MsiLog.h"

#include <ERRORS.h>

#include <string>

namespace Msi {

namespace {

// An internal error naming the line that found the failure.
#define Fail() NObj::GenerateInternalError(NObj::ieAssert, u"", NOBJ_WIDEN(__FILE__), __LINE__, 0)

} // namespace

CMsiHandleOwner::~CMsiHandleOwner()
{
    if (m_open && Installer::CloseHandle(m_handle) != 0)
        GetMsiLogFile().Write("MsiCloseHandle( ").WriteHandle(m_handle).Write(" ) failed").Write("\r\n");
}

void CMsiHandleOwner::Take(Installer::Handle handle)
{
    m_handle = handle;
    m_open = true;
}

void CMsiHandleOwner::Close()
{
    if (!m_open || Installer::CloseHandle(m_handle) != 0)
        Fail();
    m_open = false;
}

void CMsiDatabase::OpenActive(Installer::Handle install)
{
    Take(Installer::GetActiveDatabase(install));
}

void CMsiView::Open(const CMsiDatabase& database, const NObj::CUnicodeString& query)
{
    Installer::Handle view = 0;
    std::u16string_view text(static_cast<const char16_t*>(query), std::size_t(query.Length()));
    if (Installer::DatabaseOpenView(database.Handle(), text, &view) != 0)
        Fail();
    Take(view);
}

void CMsiView::Execute()
{
    Execute(0);
}

void CMsiView::Execute(Installer::Handle parameters)
{
    if (Installer::ViewExecute(Handle(), parameters) != 0)
        Fail();
}

bool CMsiRecord::Fetch(const CMsiView& view)
{
    Installer::Handle record = 0;
    std::uint32_t status = Installer::ViewFetch(view.Handle(), &record);
    if (status == Installer::NoMoreItems)
        return false;
    if (status != 0)
        Fail();
    Take(record);
    return true;
}

bool CMsiRecord::HasValue(unsigned field) const
{
    if (!IsOpen())
        Fail();
    return !Installer::RecordIsNull(Handle(), field);
}

NObj::CUnicodeString CMsiRecord::GetString(unsigned field) const
{
    std::uint32_t size = Installer::RecordDataSize(Handle(), field);
    std::u16string text(size + 1, u'\0');
    size += 1;
    if (Installer::RecordGetString(Handle(), field, text.data(), &size) != 0)
        Fail();
    return NObj::CUnicodeString(text.substr(0, size).c_str());
}

std::vector<std::vector<NObj::CUnicodeString>> SelectRows(Installer::Handle install, const NObj::CUnicodeString& query,
                                                          unsigned columns)
{
    CMsiDatabase database;
    database.OpenActive(install);
    CMsiView view;
    view.Open(database, query);
    view.Execute();
    std::vector<std::vector<NObj::CUnicodeString>> rows;
    for (CMsiRecord record; record.Fetch(view); record.Close()) {
        rows.emplace_back();
        for (unsigned field = 1; field <= columns; ++field)
            rows.back().push_back(record.GetString(field));
    }
    view.Close();
    database.Close();
    return rows;
}

} // namespace Msi
