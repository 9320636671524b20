// The application's automation objects over the workbooks in memory.

#include "Workbook.h"

#include <Automation/Conversion.h>
#include <Automation/Errors.h>

#include <span>
#include <utility>

namespace Spreadsheet {

using Automation::CDispatchObject;
using Automation::CDispatchPtr;
using Automation::CVariant;
using TArgs = std::span<CVariant>;

namespace {

struct STextEntry {
    EText id;
    const char16_t* english;
};

constexpr STextEntry kTexts[] = {
    {EText::SheetNameEmpty, u"A sheet name cannot be empty."},
    {EText::SheetNameTooLong, u"The sheet name %0 is longer than 31 characters."},
    {EText::SheetNameCharacters, u"The sheet name %0 holds one of the characters * ? : \\ / [ ]."},
    {EText::SheetNameApostrophe, u"The sheet name %0 begins or ends with an apostrophe."},
    {EText::SheetNameTaken, u"The workbook has a sheet named %0 already."},
    {EText::TextTooLong, u"A cell cannot hold a text of more than 32767 characters."},
    {EText::CannotSave, u"The workbook cannot be saved as %0: %1"},
};

// What the application and every object it gave out share.
struct CContext {
    CHost host;
    bool visible = false;
    std::vector<std::shared_ptr<CWorkbook>> workbooks;
};
using TContext = std::shared_ptr<CContext>;

[[noreturn]] void Fail(const CContext& context, EText id, std::u16string_view p0 = {}, std::u16string_view p1 = {})
{
    std::u16string text = context.host.text ? context.host.text(id) : std::u16string();
    if (text.empty())
        text = EnglishText(id);
    for (size_t at = 0; (at = text.find(u'%', at)) != std::u16string::npos;) {
        const bool first = at + 1 < text.size() && text[at + 1] == u'0';
        const bool second = at + 1 < text.size() && text[at + 1] == u'1';
        if (first || second) {
            const std::u16string_view value = first ? p0 : p1;
            text.replace(at, 2, value);
            at += value.size();
        } else {
            ++at;
        }
    }
    throw Automation::CAutomationException(ErrorCode(id), std::move(text), std::u16string(kProgId));
}

[[noreturn]] void BadArgument()
{
    Automation::ThrowScriptError(Automation::errInvalidProcedureCallOrArg);
}

const CVariant& Arg(TArgs args, size_t i)
{
    static const CVariant missing = CVariant::Missing();
    return i < args.size() ? args[i].Deref() : missing;
}

bool Given(TArgs args, size_t i)
{
    return !Arg(args, i).IsMissing();
}

int32_t LongArg(TArgs args, size_t i)
{
    if (!Given(args, i))
        Automation::ThrowScriptError(Automation::errWrongArgCount);
    return Automation::ToLong(Arg(args, i));
}

template <class T, class... A>
CVariant NewObject(A&&... arguments)
{
    const CDispatchPtr object = CDispatchPtr::Adopt(new T(std::forward<A>(arguments)...));
    return CVariant(object.get());
}

// A block of cells of one sheet.
class CRangeObject : public CDispatchObject {
public:
    CRangeObject(TContext context, std::shared_ptr<CWorkbook> book, std::shared_ptr<CSheet> sheet, int32_t row,
                 int32_t column, int32_t rows, int32_t columns)
        : m_context(std::move(context)), m_book(std::move(book)), m_sheet(std::move(sheet)), m_row(row),
          m_column(column), m_rows(rows), m_columns(columns)
    {
        // The cell at (row, column) counted from this range's first one.
        DefineMethod(u"Item", Automation::kDispidValue, [this](TArgs args) {
            return cells(m_row + LongArg(args, 0) - 1, m_column + LongArg(args, 1) - 1, 1, 1);
        });
        DefineMethod(u"Resize", 0x100, [this](TArgs args) {
            return cells(m_row, m_column, Given(args, 0) ? LongArg(args, 0) : m_rows,
                         Given(args, 1) ? LongArg(args, 1) : m_columns);
        });
        // Written only: the export never reads a range back.
        DefineProperty(
            u"Value2", 0x56C, []() -> CVariant { Automation::ThrowScriptError(Automation::errNoSuchMember); },
            [this](const CVariant& value) { setValue(value.Deref()); });
    }

private:
    CVariant cells(int32_t row, int32_t column, int32_t rows, int32_t columns) const
    {
        if (row < 1 || column < 1 || rows < 1 || columns < 1 || rows > kMaxRows - row + 1 ||
            columns > kMaxColumns - column + 1)
            BadArgument();
        return NewObject<CRangeObject>(m_context, m_book, m_sheet, row, column, rows, columns);
    }

    // A text for every cell of the range, or an array of its shape. A
    // failure changes nothing.
    void setValue(const CVariant& value)
    {
        std::vector<const CVariant*> texts;
        if (value.IsArray()) {
            const Automation::CVariantArray& array = value.Array();
            if (array.Dimensions() != 2 || array.Bounds()[0].count != m_rows || array.Bounds()[1].count != m_columns)
                BadArgument();
            for (const CVariant& element : array.Elements())
                texts.push_back(&element.Deref());
        } else {
            texts.assign(size_t(m_rows) * size_t(m_columns), &value);
        }
        for (const CVariant* text : texts) {
            if (!text->IsString() && !text->IsEmpty())
                Automation::ThrowScriptError(Automation::errTypeMismatch);
            if (text->IsString() && text->String().size() > kMaxCellText)
                Fail(*m_context, EText::TextTooLong);
        }
        // Elements are kept with the first index varying fastest.
        for (int32_t c = 0; c < m_columns; ++c)
            for (int32_t r = 0; r < m_rows; ++r) {
                const CVariant& text = *texts[size_t(c) * size_t(m_rows) + size_t(r)];
                const std::pair<int32_t, int32_t> cell(m_row + r, m_column + c);
                if (text.IsString() && !text.String().empty())
                    m_sheet->cells[cell] = text.String();
                else
                    m_sheet->cells.erase(cell);
            }
        m_book->saved = false;
    }

    TContext m_context;
    std::shared_ptr<CWorkbook> m_book;
    std::shared_ptr<CSheet> m_sheet;
    int32_t m_row, m_column, m_rows, m_columns;
};

class CWorksheetObject : public CDispatchObject {
public:
    CWorksheetObject(TContext context, std::shared_ptr<CWorkbook> book, std::shared_ptr<CSheet> sheet)
        : m_context(std::move(context)), m_book(std::move(book)), m_sheet(std::move(sheet))
    {
        DefineProperty(
            u"Name", 0x6E, [this] { return CVariant(m_sheet->name); },
            [this](const CVariant& value) {
                const std::u16string name = Automation::ToString(value.Deref());
                if (const std::optional<EText> fault = m_book->NameFault(*m_sheet, name))
                    Fail(*m_context, *fault, name);
                m_sheet->name = name;
                m_book->saved = false;
            });
        DefineProperty(u"Cells", 0xEE,
                       [this] { return NewObject<CRangeObject>(m_context, m_book, m_sheet, 1, 1, kMaxRows, kMaxColumns); });
    }

private:
    TContext m_context;
    std::shared_ptr<CWorkbook> m_book;
    std::shared_ptr<CSheet> m_sheet;
};

class CSheetsObject : public CDispatchObject {
public:
    CSheetsObject(TContext context, std::shared_ptr<CWorkbook> book)
        : m_context(std::move(context)), m_book(std::move(book))
    {
        // By position from 1, or by name.
        DefineMethod(u"Item", Automation::kDispidValue, [this](TArgs args) {
            const CVariant& key = Arg(args, 0);
            if (key.IsString()) {
                for (const std::shared_ptr<CSheet>& sheet : m_book->sheets)
                    if (Automation::NamesEqual(sheet->name, key.String()))
                        return sheetObject(sheet);
                Automation::ThrowScriptError(Automation::errSubscriptOutOfRange);
            }
            const int32_t index = LongArg(args, 0);
            if (index < 1 || size_t(index) > m_book->sheets.size())
                Automation::ThrowScriptError(Automation::errSubscriptOutOfRange);
            return sheetObject(m_book->sheets[size_t(index - 1)]);
        });
        DefineProperty(u"Count", 0x76, [this] { return CVariant(int32_t(m_book->sheets.size())); });
        // A new sheet in front of the active one, which it becomes.
        DefineMethod(u"Add", 0xB5, [this](TArgs args) {
            if (!args.empty())
                BadArgument();
            std::shared_ptr<CSheet> sheet = m_book->AddSheet(m_book->active);
            m_book->saved = false;
            return sheetObject(sheet);
        });
    }

private:
    CVariant sheetObject(const std::shared_ptr<CSheet>& sheet) const
    {
        return NewObject<CWorksheetObject>(m_context, m_book, sheet);
    }

    TContext m_context;
    std::shared_ptr<CWorkbook> m_book;
};

class CWorkbookObject : public CDispatchObject {
public:
    CWorkbookObject(TContext context, std::shared_ptr<CWorkbook> book)
        : m_context(std::move(context)), m_book(std::move(book))
    {
        DefineProperty(u"Sheets", 0x1E5, [this] { return NewObject<CSheetsObject>(m_context, m_book); });
        DefineProperty(
            u"Saved", 0x12A, [this] { return CVariant(m_book->saved); },
            [this](const CVariant& value) { m_book->saved = Automation::ToBoolean(value.Deref()); });
        // SaveAs(file, format, password, write password, read-only
        // recommended, backup, access mode, ...): the file is always an
        // .xlsx workbook, without protection.
        DefineMethod(u"SaveAs", 0x11C, [this](TArgs args) {
            const std::u16string path = Given(args, 0) ? Automation::ToString(Arg(args, 0)) : std::u16string();
            if (path.empty())
                BadArgument();
            if (Given(args, 1) && LongArg(args, 1) != kFormatOpenXml)
                BadArgument();
            for (size_t password : {2, 3})
                if (Given(args, password) && !Automation::ToString(Arg(args, password)).empty())
                    BadArgument();
            const std::u16string reason = SaveXlsx(*m_book, path);
            if (!reason.empty())
                Fail(*m_context, EText::CannotSave, path, reason);
            m_book->savedPath = path;
            m_book->saved = true;
            return CVariant();
        });
    }

private:
    TContext m_context;
    std::shared_ptr<CWorkbook> m_book;
};

class CWorkbooksObject : public CDispatchObject {
public:
    explicit CWorkbooksObject(TContext context) : m_context(std::move(context))
    {
        DefineMethod(u"Add", 0xB5, [this](TArgs args) {
            if (Given(args, 0) && LongArg(args, 0) != kTemplateWorksheet)
                BadArgument();
            auto book = std::make_shared<CWorkbook>();
            book->AddSheet(0);
            m_context->workbooks.push_back(book);
            return NewObject<CWorkbookObject>(m_context, book);
        });
        DefineProperty(u"Count", 0x76, [this] { return CVariant(int32_t(m_context->workbooks.size())); });
    }

private:
    TContext m_context;
};

class CApplicationObject : public CDispatchObject {
public:
    explicit CApplicationObject(TContext context) : m_context(std::move(context))
    {
        DefineProperty(
            u"Visible", 0x22E, [this] { return CVariant(m_context->visible); },
            [this](const CVariant& value) { setVisible(Automation::ToBoolean(value.Deref())); });
        DefineProperty(u"Workbooks", 0x23C, [this] { return NewObject<CWorkbooksObject>(m_context); });
    }

private:
    // Shown, the application shows the user every workbook it saved.
    void setVisible(bool visible)
    {
        const bool shown = visible && !m_context->visible;
        m_context->visible = visible;
        if (shown && m_context->host.openFile)
            for (const std::shared_ptr<CWorkbook>& book : m_context->workbooks)
                if (!book->savedPath.empty())
                    m_context->host.openFile(book->savedPath);
    }

    TContext m_context;
};

} // namespace

int32_t ErrorCode(EText text)
{
    return int32_t(0x80040A00u) + int32_t(text);
}

std::u16string EnglishText(EText text)
{
    for (const STextEntry& entry : kTexts)
        if (entry.id == text)
            return entry.english;
    return {};
}

CDispatchPtr CreateApplication(std::u16string_view progId, CHost host)
{
    if (!Automation::NamesEqual(progId, kProgId))
        throw Automation::CAutomationException(kClassNotRegistered, u"Invalid class string");
    auto context = std::make_shared<CContext>();
    context->host = std::move(host);
    return CDispatchPtr::Adopt(new CApplicationObject(std::move(context)));
}

} // namespace Spreadsheet
