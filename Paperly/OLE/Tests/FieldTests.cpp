// One field as a form's script sees it: conversions with the script's
// separators, values set as typed, and the value lists of list fields.

#include "HostTestSupport.h"

#include "FormattedBlockBase.h"

using namespace HostTesting;
using NObj::CUnicodeString;
using NObj::Testing::Text;

namespace {

class FieldObject : public CHostTest {
protected:
    std::u16string List(const char16_t* name)
    {
        CStrings items;
        dynamic_cast<IFormListBlock*>(Field(0, name))->GetListItems(items);
        std::u16string text;
        for (const CUnicodeString& item : items)
            text += (text.empty() ? u"" : u",") + Text(item);
        return text;
    }
};

// The General page's field of that name in a script.
std::u16string On(const char16_t* name)
{
    return u"Form.Pages.Item(1).Fields.ItemByName(\"" + std::u16string(name) + u"\")";
}

std::u16string Box(const std::u16string& text)
{
    return u"box " + RunnerMessage(text);
}

TEST_F(FieldObject, ConversionsOfTheFieldsText)
{
    UseLocale(u',');
    Fill(0, u"Amount", u"12,50");
    Fill(0, u"Code", u"abc");
    Fill(0, u"Born", u"31.12.2004");
    Fill(2, u"Name", u"2004.12");
    const std::u16string notNumber = u"1:Cannot convert the field contents 'Code' to a number@0.2";
    const struct {
        std::u16string body;
        std::u16string said;
    } cases[] = {
        {u"Form.SetError TypeName(" + On(u"Amount") + u".ToDouble) & \" \" & " + On(u"Amount") + u".ToDouble",
         u"1:Double 12,5"},
        {u"Form.SetError TypeName(" + On(u"Amount") + u".ToDecimal) & \" \" & " + On(u"Amount") + u".ToCurrency",
         u"1:Currency 12,5"},
        // The argument's separator: the text reads 12.50 first.
        {u"Form.SetError " + On(u"Amount") + u".ToDecimal(\".\")", u"1:12,5"},
        {u"Form.SetError TypeName(" + On(u"Remark") + u".ToDecimal) & TypeName(" + On(u"Remark") + u".ToDouble)",
         u"1:EmptyEmpty"},
        {u"Form.SetError TypeName(" + On(u"Code") + u".ToDecimal)", notNumber + u" | 1:Empty"},
        {u"Form.SetError TypeName(" + On(u"Code") + u".ToDouble)", notNumber + u" | 1:Empty"},
        {u"Form.SetError " + On(u"Amount") + u".ToDecimal(\"..\")", Box(u"Invalid parameter value.")},
        {u"Form.SetError " + On(u"Amount") + u".ToDecimal(1)", Box(u"Invalid method parameter.")},
        {u"Form.SetError " + On(u"Amount") + u".Value & " + On(u"Amount") + u".CheckValue", u"1:12,5012,50"},
        {u"D = " + On(u"Born") + u".ToDate(DF_DayMonthYear, \".\")\r\nForm.SetError TypeName(D) & Year(D) & Month(D) & Day(D)",
         u"1:Date20041231"},
        {u"Set P = Form.GetPagesForTemplate(\"Items\").Item(1).Fields\r\nD = P.ItemByName(\"Name\").ToDate(DF_YearMonth, \".\")\r\n"
         u"Form.SetError Year(D) & Month(D) & Day(D)",
         u"1:2004121"},
        {u"Form.SetError TypeName(" + On(u"Code") + u".ToDate(DF_DayMonthYear, \".\"))",
         u"1:Cannot convert the field contents 'Code' to a date@0.2 | 1:Empty"},
        {u"Form.SetError TypeName(" + On(u"Remark") + u".ToDate)", u"1:Empty"},
        {On(u"Born") + u".ToDate", Box(u"Cannot convert date. Default date format not specified.")},
        {On(u"Born") + u".ToDate DF_DayMonthYear", Box(u"Cannot convert date. Default date format not specified.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(NObj::Testing::Narrow(c.body.c_str()));
        EXPECT_EQ(Said(c.body), c.said);
    }
}

TEST_F(FieldObject, ValuesAreSetAsTyped)
{
    const std::u16string precision = Box(u"The specified value accuracy is out of the valid range (0 - 8).");
    const struct {
        std::u16string body;
        const char16_t* field;
        std::u16string said;
        const char16_t* text; // the field's text afterwards
    } cases[] = {
        {On(u"Amount") + u".SetCheckValue \"12.345\"", u"Amount", u"", u"12,35"},
        {On(u"Amount") + u".SetCheckValue \"7,5\"", u"Amount", u"", u"7,5"},
        {On(u"Amount") + u".SetCheckValue \"12.3456\", , 3", u"Amount", u"", u"12,35"},
        {On(u"Amount") + u".SetCheckValue \"1\", , 0", u"Amount", precision, u""},
        {On(u"Amount") + u".SetCheckValue \"1\", , 8", u"Amount", precision, u""},
        {On(u"Amount") + u".SetCheckValue 12.5", u"Amount", Box(u"SetCheckValue must be a string"), u""},
        {On(u"Amount") + u".SetCheckValue \"abc\"", u"Amount", Box(u"Incorrect value of SetCheckValue - 'abc'"), u""},
        {On(u"Code") + u".SetCheckValue \"12.345\", EL_Warning, 2", u"Code", u"", u"12.345"},
        {On(u"Code") + u".ReadOnly = True\r\nForm.SetError CStr(" + On(u"Code") + u".ReadOnly)", u"Code", u"1:True", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(NObj::Testing::Narrow(c.body.c_str()));
        Fill(0, c.field, u"");
        EXPECT_EQ(Said(c.body), c.said);
        EXPECT_EQ(Text(Field(0, c.field)->GetText()), c.text);
    }
    EXPECT_TRUE(Field(0, u"Code")->IsReadOnly());
}

TEST_F(FieldObject, ValueListsOfListFields)
{
    const struct {
        std::u16string body;
        const char16_t* field;
        const char16_t* textBefore;
        std::u16string said;
        const char16_t* list; // afterwards
        const char16_t* text;
    } cases[] = {
        {On(u"Title") + u".AttachList Array(\"Mr\", \"Dr\")", u"Title", u"Mr", u"", u"Mr,Dr", u"Mr"},
        {On(u"Title") + u".AttachList Array(\"Dr\")", u"Title", u"Mr", u"", u"Dr", u""},
        {On(u"Rate") + u".AttachList Array(1, 2.5, \"3\")", u"Rate", u"", u"", u"1,2.5,3", u""},
        {On(u"Title") + u".AttachList \"Dr\"", u"Title", u"Mr", u"1:Invalid argument type@0.0", u"Mr,Ms", u"Mr"},
        // A bad element leaves the list whole.
        {On(u"Title") + u".AttachList Array(\"Dr\", 5)", u"Title", u"Mr", u"1:Invalid type of array element@0.0",
         u"Mr,Ms", u"Mr"},
        {On(u"Born") + u".AttachList Array(\"1\")", u"Born", u"", u"", nullptr, u""},
        {u"Form.SetError Join(" + On(u"Title") + u".GetList, \",\")", u"Title", u"Mr", u"1:Mr,Ms", u"Mr,Ms", u"Mr"},
        {u"Form.SetError TypeName(" + On(u"Code") + u".GetList)", u"Code", u"", u"1:Empty", nullptr, u""},
        {u"Form.SetError Join(" + On(u"Title") + u".DettachList, \",\")", u"Title", u"Mr", u"1:Mr,Ms", u"", u""},
        {u"Form.SetError TypeName(" + On(u"Code") + u".DettachList)", u"Code", u"", u"1:Empty", nullptr, u""},
        {u"Form.SetError UBound(Form.Pages.Item(2).Fields.ItemByName(\"Pick\").DettachList)", u"Code", u"", u"1:-1",
         nullptr, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(NObj::Testing::Narrow(c.body.c_str()));
        CStrings original;
        original.Add(CUnicodeString(u"Mr"));
        original.Add(CUnicodeString(u"Ms"));
        dynamic_cast<IFormListBlock*>(Field(0, u"Title"))->SetListItems(original);
        Fill(0, c.field, c.textBefore);
        EXPECT_EQ(Said(c.body), c.said);
        if (c.list) {
            EXPECT_EQ(List(c.field), c.list);
        }
        EXPECT_EQ(Text(Field(0, c.field)->GetText()), c.text);
    }
}

} // namespace
