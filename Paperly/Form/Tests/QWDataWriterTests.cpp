// The filled-data file as the form writes it.

#include "QWDataTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace FormTesting;
using NObj::CUnicodeString;
using NObj::Testing::Caught;
using NObj::Testing::Text;

namespace {

class QWDataWriter : public CQWDataTest {};

// The golden file depends on the fixed clock and user name as well as on MakeSample and Fill.
// Changing one of those values can change the bytes and then calls for a new golden file.
TEST_F(QWDataWriter, TheFilledSampleIsWrittenAsTheGoldenFile)
{
    CFormFile form;
    MakeSample(form);
    Fill(form);
    form.WriteQWDataFile(UPath("out.qwdata"));
    EXPECT_EQ(ReadBytes("out.qwdata"), ReadFile(std::string(TEST_DATA_DIR) + "/Sample.qwdata"));
}

TEST_F(QWDataWriter, AWrittenFileLoadsIntoAFreshFormAndIsWrittenAgainTheSame)
{
    CFormFile form;
    MakeSample(form);
    Fill(form);
    // The argument is the page definition, so this adds a second Page 2, which becomes document
    // page 2.
    form.AddDocumentPage(1);
    Field(form, 2, u"Choice")->SetText(CUnicodeString(u"1"), 0);
    CPageGroupTree tree = form.GetDocumentPageTree();
    // The path runs from the root to the general form to its subform. The copy joins the first
    // subform as a sibling, so that the tree has an item for the added page too.
    CItem* second = new CItem(*tree.GetRoot()->GetFirstChild()->GetFirstChild());
    tree.GetRoot()->GetFirstChild()->AddChild(second);
    form.SetDocumentPageTree(tree);
    const CUnicodeString text = form.QWDataFileText();
    form.WriteQWDataFile(UPath("data.qwdata"));

    // The fresh form starts with two pages and one subform, so equal texts show that loading added
    // the third page and the second subform as well as the values.
    CFormFile fresh;
    MakeSample(fresh);
    CQWDataParser parser;
    EXPECT_EQ(parser.LoadData(UPath("data.qwdata"), fresh), 1);
    EXPECT_EQ(Text(fresh.QWDataFileText()), Text(text));
    EXPECT_EQ(Text(parser.GetLog()), u"");
    EXPECT_TRUE(fresh.IsModified());
    // Loading marks the form as modified, but the loaded values are not a step the user can undo.
    EXPECT_FALSE(fresh.GetDocumentPage(2).GetUndoStack()->CanUndo());
}

TEST_F(QWDataWriter, ErrorsAreWrittenWithTheirFieldsAndLevels)
{
    CFormFile form;
    MakeSample(form);
    CFormError missing;
    missing.fields.Add(CFieldRef{0, 3});
    // The line break is dropped without a space in its place, so the words meet as "missingCheck"
    // in the expected text. The field reference {0, 3} is written as PageNumber 1, counted from
    // one, with the field's name.
    missing.message = u"Value missing\r\nCheck the date";
    CFormError critical;
    critical.level = CFormError::CriticalError;
    critical.message = u"A & B";
    form.AddError(missing);
    form.AddError(critical);
    EXPECT_EQ(Text(form.WriteFormErrorsXml()),
              u"\n<FormErrors Count=\"2\">"
              u"\n<FormError ErrMessage=\"Value missingCheck the date\" ErrLevel=\"Error\">"
              u"\n<FieldOnPageRefs Count=\"1\">"
              u"\n<FieldOnPageRef PageDefName=\"Page 1\" PageNumber=\"1\" FieldName=\"Amount\"/>"
              u"\n</FieldOnPageRefs>"
              u"\n</FormError>"
              u"\n<FormError ErrMessage=\"A &amp; B\" ErrLevel=\"CriticalError\">"
              u"\n</FormError>"
              u"\n</FormErrors>");

    // Level 3 has no name to write, so the writer throws.
    CFormError unknown;
    unknown.level = 3;
    form.AddError(unknown);
    EXPECT_NE(Caught<NObj::CInternalError>([&] { form.WriteFormErrorsXml(); }), nullptr);
}

TEST_F(QWDataWriter, TheFormLocationIsThePathAsOpenedAndEmptyForNativeFiles)
{
    // The last two paths give an empty location: the ending is matched without regard to case, and
    // even "formqwf", which has no dot, counts. Other paths are written unchanged, with their
    // spaces and backslashes.
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"/home/anna/Forms/Tax Return.MPTD", u"/home/anna/Forms/Tax Return.MPTD"},
        {u"C:\\Forms\\Tax.MPTD", u"C:\\Forms\\Tax.MPTD"},
        {u"D:\\Data\\Form1.QWF", u""},
        {u"/data/formqwf", u""},
    };
    CFormFile form;
    MakeSample(form);
    for (const auto& [path, location] : cases) {
        form.SetPath(CUnicodeString(path.c_str()));
        const std::u16string start =
            u"\n<Form FormDefId=\"" + std::u16string(kFormId) + u"\" FormLocation=\"" + location + u"\">\n<Pages";
        EXPECT_TRUE(Text(form.WriteQWDataFormXml(CUnicodeString())).starts_with(start))
            << NObj::Testing::Narrow(path.c_str());
    }
}

// The ID is set but filling mode is not, so the mode alone is enough for a refusal.
TEST_F(QWDataWriter, OnlyAPublishedFormInFillingModeIsWritten)
{
    CFormFile form;
    MakeForm(form, {{}});
    form.SetFormDefId(CUnicodeString(kFormId));
    EXPECT_NE(Caught<NObj::CInternalError>([&] { form.WriteQWDataXml(); }), nullptr);
}

TEST_F(QWDataWriter, AGeneratedGroupTreeIsNotWrittenAndIsBuiltAgainOnLoading)
{
    CFormFile form;
    MakeForm(form, {{}, {}});
    AddField(form, 0, BLOCK_TEXT, u"Holder", {0, 0, 100, 10});
    form.GetPageDef(1).SetMaxOccur(2);
    form.BuildDefaultGroupTree();
    form.SetFormDefId(CUnicodeString(kFormId));
    form.SetMode(CFormFile::modeFilling);
    Field(form, 0, u"Holder")->SetText(CUnicodeString(u"Ann"), 0);
    const CUnicodeString text = form.QWDataFileText();
    EXPECT_LT(text.Find(u"DocumentPages"), 0);
    WriteData(Text(text));

    CQWDataParser parser;
    EXPECT_EQ(parser.LoadData(UPath("data.qwdata"), form), 1);
    // Page 1 sits in the general form, while Page 2, which may occur twice, gets a subform of its
    // own.
    EXPECT_EQ(TreeText(form.GetDocumentPageTree().GetRoot()), u"General form[Page 1]{Subform_Page 2[Page 2]}");
    EXPECT_EQ(FieldText(form, 0, u"Holder"), u"Ann");
}

} // namespace
