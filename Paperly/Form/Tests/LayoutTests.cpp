#include "BlockTestSupport.h"
#include "FormLayout.h"
#include "ShellLayoutSupport.h"

#include "Archive.h"
#include "LibraryMessages.h"

using namespace NObj;
using namespace NObj::Testing;
using namespace FormTesting;

namespace {

class CLayoutSink : public ILayoutNotification {
public:
    void OnLayoutChanged(ILayout*) override { ++changes; }
    int changes = 0;
};

CPtr<IShellLayoutSupport> Support()
{
    return CreateObject<IShellLayoutSupport>(u"ShellLayoutSupport");
}

TEST(LayoutSupport, OneInstanceAndFreshLayouts)
{
    EXPECT_EQ(Support().Get(), Support().Get());
    CPtr<CFormLayout> plain = new CFormLayout;
    EXPECT_EQ(plain->GetPageSize(), CSize(1, 1));
    EXPECT_EQ(plain->GetResolution(), 300);
    EXPECT_EQ(plain->m_layoutVersion, 5);
    EXPECT_EQ(plain->GetBlocks()->Size(), 0);
    CPtr<ILayout> created = Support()->CreateLayout(CSize(2480, 3508), 600);
    EXPECT_NE(dynamic_cast<CFormLayout*>(created.Get()), nullptr);
    EXPECT_EQ(created->GetPageSize(), CSize(2480, 3508));
    EXPECT_EQ(created->GetResolution(), 600);
    EXPECT_EQ(created->m_layoutVersion, 0);
    EXPECT_NE(Support()->CreateLayout(CSize(1, 1), 300).Get(), created.Get());
}

TEST(LayoutSupport, FieldsStartWithTheLayoutFormat)
{
    CPtr<CFormLayout> layout = new CFormLayout;
    layout->SetFontName(CUnicodeString(u"Courier"));
    layout->SetHasMultipleRows(1);
    layout->SetRowsCount(3);
    struct {
        int kind;
        int rows;
        int16_t alignment;
    } const cases[] = {{BLOCK_TEXT, 3, ALIGN_LEFT},
                       {BLOCK_LIST, 3, ALIGN_LEFT},
                       {BLOCK_DATE, 1, ALIGN_LEFT},
                       {BLOCK_NUMBER, 1, ALIGN_RIGHT}};
    for (const auto& c : cases) {
        CPtr<IBlock> block = Support()->CreateBlock(c.kind, static_cast<ILayout*>(layout.Get()));
        auto* format = dynamic_cast<IFormatInfo*>(block.Get());
        EXPECT_EQ(block->GetKind(), c.kind);
        EXPECT_EQ(Text(format->GetFontName()), u"Courier") << c.kind;
        EXPECT_EQ(format->GetHasMultipleRows(), c.rows > 1) << c.kind;
        EXPECT_EQ(format->GetRowsCount(), c.rows) << c.kind;
        EXPECT_EQ(format->GetHorizontalAlignment(), c.alignment) << c.kind;
        EXPECT_EQ(block->GetOwner(), nullptr);
    }
    EXPECT_EQ(Support()->CreateBlock(BLOCK_CHECKMARK, nullptr)->GetKind(), BLOCK_CHECKMARK);
    EXPECT_TRUE(Caught<CInternalError>([] { Support()->CreateBlock(6, nullptr); }));
}

TEST(LayoutSize, SameSizeIsNothingAndResizesMergeIntoOneStep)
{
    CTestPage page;
    page.Attach();
    CLayoutSink sink;
    page.layout->CShellLayout::Advise(&sink, 0);
    page.layout->SetPageSize(CSize(1, 1));
    EXPECT_FALSE(page.stack->CanUndo());
    page.layout->SetPageSize(CSize(100, 200));
    page.layout->SetPageSize(CSize(300, 400));
    EXPECT_EQ(sink.changes, 2);
    EXPECT_EQ(page.Steps(), 1);
    page.stack->Undo();
    EXPECT_EQ(page.layout->GetPageSize(), CSize(1, 1));
    EXPECT_TRUE(Caught<CInternalError>([&] { page.layout->SetPageSize(CSize(0, 5)); }));
    page.layout->CShellLayout::Unadvise(&sink);
}

TEST(LayoutResolution, SetResolutionUndoesWithoutTouchingFields)
{
    CTestPage page;
    IBlock* field = page.Add(BLOCK_TEXT, u"A", CRect(10, 11, 20, 21));
    page.Attach();
    page.layout->SetResolution(600);
    EXPECT_EQ(field->GetBoundRect(), CRect(10, 11, 20, 21));
    page.stack->Undo();
    EXPECT_EQ(page.layout->GetResolution(), 300);
    EXPECT_EQ(field->GetBoundRect(), CRect(10, 11, 20, 21));
    EXPECT_TRUE(Caught<CInternalError>([&] { page.layout->SetResolution(0); }));
}

struct CRescaleCase {
    int from;
    int to;
    CSize page;
    CRect box;
    CSize pageAfter;
    CRect boxAfter;
};

class LayoutRescale : public ::testing::TestWithParam<CRescaleCase> {};

TEST_P(LayoutRescale, ScalesToTheNearestHalvesUp)
{
    const CRescaleCase& c = GetParam();
    CTestPage page;
    page.layout->SetResolution(c.from);
    page.layout->SetPageSize(c.page);
    IBlock* field = page.Add(BLOCK_TEXT, u"A", c.box);
    page.layout->ChangeResolution(c.to);
    EXPECT_EQ(page.layout->GetResolution(), c.to);
    EXPECT_EQ(page.layout->GetPageSize(), c.pageAfter);
    EXPECT_EQ(field->GetBoundRect(), c.boxAfter);
}

INSTANTIATE_TEST_SUITE_P(Layout, LayoutRescale,
                         ::testing::Values(
                             // 2.5 -> 3, -1.5 -> -1, 1.5 -> 2
                             CRescaleCase{600, 300, CSize(5, 7), CRect(-3, 3, 5, 9), CSize(3, 4), CRect(-1, 2, 3, 5)},
                             CRescaleCase{300, 600, CSize(5, 7), CRect(10, 11, 20, 21), CSize(10, 14),
                                          CRect(20, 22, 40, 42)},
                             // 1/3 -> 0, 2/3 -> 1
                             CRescaleCase{300, 100, CSize(4, 5), CRect(1, 2, 7, 8), CSize(1, 2), CRect(0, 1, 2, 3)}));

TEST(LayoutResolution, FieldWithoutItsBoxStopsBeforeAnythingChanges)
{
    CTestPage page;
    page.layout->SetPageSize(CSize(100, 100));
    IBlock* boxed = page.Add(BLOCK_TEXT, u"A", CRect(10, 10, 20, 20));
    IBlock* bare = page.Add(BLOCK_TEXT, u"B");
    bare->SetRegions(CRegions());
    EXPECT_TRUE(Caught<CInternalError>([&] { page.layout->ChangeResolution(600); }));
    EXPECT_EQ(page.layout->GetResolution(), 300);
    EXPECT_EQ(page.layout->GetPageSize(), CSize(100, 100));
    EXPECT_EQ(boxed->GetBoundRect(), CRect(10, 10, 20, 20));
}

TEST(LayoutResolution, PresentResolutionZeroIsADivisionByZero)
{
    CPtr<CFormLayout> layout = new CFormLayout;
    // A state with attribute word 0 and resolution 0, as a damaged file could hold.
    const CArchiveBytes state = StoreToBytes([&](CArchive& archive) {
        archive << int32_t(0) << int32_t(0);
        layout->SerializeFormat(archive);
    });
    LoadFromBytes(state, [&](CArchive& archive) { layout->SerializeState(archive); });
    ASSERT_EQ(layout->GetResolution(), 0);
    auto caught = Caught<CCheckException>([&] { layout->ChangeResolution(300); });
    ASSERT_TRUE(caught);
    EXPECT_EQ(&caught->Error(), &ERR_DIVIDE_ZERO);
    EXPECT_EQ(layout->GetPageSize(), CSize(1, 1));
}

TEST(LayoutXml, EmptyLayout)
{
    CPtr<CFormLayout> layout = new CFormLayout;
    EXPECT_EQ(Text(layout->GetFieldsXml()), u"\n<Fields Count=\"0\">\n</Fields>");
    EXPECT_EQ(Text(layout->GetFieldDataDefsXml()), u"\n<FieldDataDefs Count=\"0\">\n</FieldDataDefs>");
}

TEST(LayoutXml, EveryFieldValueEscapedInOrder)
{
    CTestPage page;
    page.Add(BLOCK_TEXT, u"A")->SetText(CUnicodeString(u"a<b"), 0);
    page.Add(BLOCK_CHECKMARK, u"B");
    EXPECT_EQ(Text(page.layout->GetFieldsXml()),
              u"\n<Fields Count=\"2\">\n<Field>a&lt;b</Field>\n<Field>0</Field>\n</Fields>");
    const std::u16string defs = Text(page.layout->GetFieldDataDefsXml());
    EXPECT_EQ(defs.rfind(u"\n<FieldDataDefs Count=\"2\">\n<FieldDataDef", 0), 0u);
    EXPECT_NE(defs.find(u"FieldName=\"B\""), std::u16string::npos);
}

CArchiveBytes StoreLayout(CFormLayout* layout)
{
    return StoreToBytes([layout](CArchive& archive) { layout->Serialize(archive); });
}

void LoadLayout(const CArchiveBytes& bytes, CFormLayout* layout)
{
    LoadFromBytes(bytes, [layout](CArchive& archive) { layout->Serialize(archive); });
}

TEST(LayoutStream, RoundTrip)
{
    CTestPage page;
    page.layout->SetPageSize(CSize(2480, 3508));
    page.layout->SetResolution(600);
    static_cast<ILayout*>(page.layout.Get())->SetAttributes(0xF0, 0x30);
    page.layout->SetFontSize(9);
    page.Add(BLOCK_TEXT, u"A", CRect(1, 2, 3, 4));
    CPtr<CFormLayout> loaded = new CFormLayout;
    LoadLayout(StoreLayout(page.layout), loaded);
    EXPECT_EQ(loaded->GetPageSize(), CSize(2480, 3508));
    EXPECT_EQ(loaded->GetResolution(), 600);
    EXPECT_EQ(static_cast<ILayout*>(loaded.Get())->GetAttributes(), 0x30);
    EXPECT_EQ(loaded->GetFontSize(), 9);
    ASSERT_EQ(loaded->GetBlocks()->Size(), 1);
    EXPECT_EQ(loaded->GetBlocks()->GetAt(0)->GetBoundRect(), CRect(1, 2, 3, 4));
}

TEST(LayoutStream, BadFirstMarkerIsRefusedBeforeReadingOn)
{
    // A version, a zero marker and then what would be a page size.
    const CArchiveBytes bytes = StoreToBytes([](CArchive& archive) {
        archive.SerializeVersion(0);
        archive << uint32_t(0) << int32_t(0x7FFFFFFF) << int32_t(-1) << int32_t(-1);
    });
    CPtr<CFormLayout> layout = new CFormLayout;
    // The file's damage, not an internal error.
    const auto e = Caught<CCheckException>([&] { LoadLayout(bytes, layout); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_BAD_ARCHIVE);
    EXPECT_EQ(layout->GetResolution(), 300);
    EXPECT_EQ(layout->GetPageSize(), CSize(1, 1));
}

TEST(LayoutStream, BadEndMarkerIsRefused)
{
    CPtr<CFormLayout> layout = new CFormLayout;
    CArchiveBytes bytes = StoreLayout(layout);
    CPtr<CFormLayout> loaded = new CFormLayout;
    // The end marker sits right before the format for new fields.
    const CArchiveBytes format = StoreToBytes([&](CArchive& archive) { layout->SerializeFormat(archive); });
    bytes[bytes.Size() - format.Size() - 1] ^= 0xFF;
    const auto e = Caught<CCheckException>([&] { LoadLayout(bytes, loaded); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_BAD_ARCHIVE);
}

TEST(LayoutStream, LoadingIntoAnAttachedLayoutIsRefused)
{
    CTestPage page;
    const CArchiveBytes bytes = StoreLayout(page.layout);
    page.Attach();
    EXPECT_TRUE(Caught<CInternalError>([&] { LoadLayout(bytes, page.layout); }));
}

TEST(LayoutFormat, ChangeIsASnapshotAndTheFormatsOwnEvent)
{
    CTestPage page;
    page.Attach();
    CLayoutSink sink;
    page.layout->CShellLayout::Advise(&sink, 0);
    page.layout->SetFontSize(20);
    EXPECT_EQ(sink.changes, 1);
    page.stack->Undo();
    EXPECT_EQ(page.layout->GetFontSize(), 12);
    page.stack->Redo();
    EXPECT_EQ(page.layout->GetFontSize(), 20);
    page.layout->CShellLayout::Unadvise(&sink);
}

} // namespace
