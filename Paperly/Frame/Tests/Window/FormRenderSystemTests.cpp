// The form render system over real fields of a page layout and a real
// document: values on screen and printed, the error watermark, and the
// image library's bitmap callback, on a white page image served through the
// image library's bitmap requests.

#include "FormRenderSystem.h"

#include "RenderTestSupport.h"

#include "AdapterTestSupport.h"
#include "BlockTestSupport.h"
#include "PixelTestSupport.h"
#include "Reports.h"
#include "ShellTestSupport.h"

#include "DibPicture.h"
#include "DocumentCore.h"
#include "FormCheckmarkBlock.h"
#include "FormDateBlock.h"
#include "FormatInfo.h"
#include "ShellSettings.h"

#include "MessageHandlers.h"

#include <gtest/gtest.h>

using namespace RenderTest;
using namespace WndTest;
using NObj::CRect;
using NObj::CUnicodeString;
using NObj::rational;

namespace {

QImage WhitePage()
{
    return WhiteImage(300, 200);
}

NObj::SYSTEMTIME Date(int year, int month, int day)
{
    NObj::SYSTEMTIME date{};
    date.wYear = uint16_t(year);
    date.wMonth = uint16_t(month);
    date.wDay = uint16_t(day);
    return date;
}

const CRect kTextBox(10, 10, 110, 50);
const CRect kCheckBox(120, 10, 160, 50);
const CRect kDateBox(10, 60, 200, 100);

using CFormRender = CWithValueBoxes<CFormRenderSystem>;

class FormRenderSystem : public UnsupTest::AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        if (classes.taken)
            GTEST_SKIP() << "the image library's classes are registered in this process";
        LoadDejaVu();
        environment.Set("PAPERLY_COMMON_APPDATA", std::string(PROGRAM_DIR) + "/Samples/Common");
        switcher = std::make_unique<NObj::CMessageHandlerSwitcher>(&handler);
        ShellSettings& settings = GetShellSettings();
        saved = {settings.PrintMode, settings.UseDropOut};
        settings.PrintMode = 0;
        settings.UseDropOut = 1;
        document = std::make_unique<CDocumentCore>(nullptr);
        // The view's tabs show the current page.
        document->GetFormFile().SetCurrentPage(0);
        page.layout->SetPageSize(NObj::CSize(300, 200));
        page.layout->SetResolution(300);
        text = Add(BLOCK_TEXT, u"Name", kTextBox);
        text->SetText(CUnicodeString(u"Abc"), 0);
        check = Add(BLOCK_CHECKMARK, u"Agree", kCheckBox);
        dynamic_cast<IFormCheckmarkBlock*>(check)->SetChecked(1);
        date = Add(BLOCK_DATE, u"When", kDateBox);
        dynamic_cast<IFormDateBlock*>(date)->SetDate(Date(2026, 12, 14), 0);
        view.client = CRect(0, 0, 300, 200);
    }
    void TearDown() override
    {
        if (classes.taken) {
            AdapterTest::TearDown();
            return;
        }
        document.reset();
        ShellSettings& settings = GetShellSettings();
        settings.PrintMode = saved.printMode;
        settings.UseDropOut = saved.useDropOut;
        switcher.reset();
        AdapterTest::TearDown();
    }
    IBlock* Add(int kind, const char16_t* name, const CRect& box)
    {
        IBlock* field = page.Add(kind, name, box);
        if (auto* format = dynamic_cast<IFormatInfo*>(field)) {
            format->SetFontName(CUnicodeString(u"DejaVu Sans"));
            format->SetFontSize(12);
        }
        return field;
    }
    // The page drawn at scale 1 on screen or as a printed page.
    QImage Drawn(CFormRenderSystem& render, bool printing)
    {
        const NObj::CSize size = page.layout->GetPageSize();
        QImage image = WhiteImage(size.cx, size.cy);
        Wnd::Dc dc(&image);
        dc.SetPrinting(printing);
        render.Draw(dc, 1, 1);
        return image;
    }
    std::unique_ptr<CFormRender> Render(IRenderView* on)
    {
        auto render = std::make_unique<CFormRender>(document.get(), source, page.layout, on);
        render->CreatePresentations();
        return render;
    }
    void AddError(int level)
    {
        CFormError error;
        error.level = level;
        error.message = CUnicodeString(u"wrong");
        document->GetFormFile().AddError(error);
    }

    ShellTesting::CScopedEnvironment environment;
    CTestClasses classes;
    NObj::Testing::CRecordingHandler handler;
    std::unique_ptr<NObj::CMessageHandlerSwitcher> switcher;
    struct {
        int printMode, useDropOut;
    } saved{};
    std::unique_ptr<CDocumentCore> document;
    FormTesting::CTestPage page;
    NObj::CPtr<CTestImageDocument> image = new CTestImageDocument(WhitePage());
    NObj::CPtr<CTestImageSource> source = new CTestImageSource(image);
    CTestView view;
    IBlock* text = nullptr;
    IBlock* check = nullptr;
    IBlock* date = nullptr;
};

bool Inked(const QImage& image, const CRect& box)
{
    return !InkBox(image.copy(box.left, box.top, box.Width(), box.Height())).isEmpty();
}

TEST_F(FormRenderSystem, TheEditedFieldIsLeftToItsEditorOnScreenOnly)
{
    view.edited = text;
    std::unique_ptr<CFormRender> render = Render(&view);
    const QImage screen = Drawn(*render, false);
    SaveShot(screen, "FormRenderScreen");
    EXPECT_FALSE(Inked(screen, kTextBox));
    EXPECT_TRUE(Inked(screen, kCheckBox));
    EXPECT_TRUE(Inked(screen, kDateBox));
    const QImage printed = Drawn(*render, true);
    SaveShot(printed, "FormRenderPrinted");
    EXPECT_TRUE(Inked(printed, kTextBox));
    EXPECT_TRUE(Inked(printed, kCheckBox));
    EXPECT_TRUE(Inked(printed, kDateBox));
    // Ink only inside the boxes.
    QImage outside = printed;
    for (const CRect& box : {kTextBox, kCheckBox, kDateBox})
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                outside.setPixel(x, y, qRgb(255, 255, 255));
    EXPECT_TRUE(InkBox(outside).isEmpty());
    EXPECT_TRUE(handler.texts.empty());
}

TEST_F(FormRenderSystem, TheTemplatePrintModePrintsNeitherValuesNorTheWatermark)
{
    AddError(CFormError::CriticalError);
    GetShellSettings().PrintMode = 1;
    std::unique_ptr<CFormRender> render = Render(nullptr);
    EXPECT_FALSE(render->IsPrintingValues());
    EXPECT_TRUE(InkBox(Drawn(*render, true)).isEmpty());
    GetShellSettings().PrintMode = 0;
    EXPECT_TRUE(render->IsPrintingValues());
    EXPECT_FALSE(InkBox(Drawn(*render, true)).isEmpty());
}

TEST_F(FormRenderSystem, EmptyValuesInkNothingAndTheMarkStaysInsideItsBox)
{
    std::unique_ptr<CFormRender> render = Render(nullptr);
    const QImage checked = Drawn(*render, true);
    const QRect mark = InkBox(checked.copy(kCheckBox.left, kCheckBox.top, kCheckBox.Width(), kCheckBox.Height()))
                           .translated(kCheckBox.left, kCheckBox.top);
    EXPECT_FALSE(mark.isEmpty());
    // The box less the window edges, less the symbol's own pixel.
    EXPECT_TRUE(QRect(123, 13, 34, 34).contains(mark)) << mark.x() << "," << mark.y() << " " << mark.width();

    text->SetText(CUnicodeString(), 0);
    dynamic_cast<IFormCheckmarkBlock*>(check)->SetChecked(0);
    dynamic_cast<IFormDateBlock*>(date)->SetDate(NObj::SYSTEMTIME{}, 0);
    EXPECT_TRUE(InkBox(Drawn(*render, true)).isEmpty());
    std::unique_ptr<CFormRender> screen = Render(&view);
    EXPECT_TRUE(InkBox(Drawn(*screen, false)).isEmpty());
    EXPECT_TRUE(handler.texts.empty());
}

TEST_F(FormRenderSystem, FontFactors)
{
    view.scale = rational(3, 2);
    view.baseFactor = rational(1, 2);
    std::unique_ptr<CFormRender> render = Render(&view);
    QImage image = WhitePage();
    Wnd::Dc dc(&image);
    EXPECT_EQ(render->GetFontFactor(dc), rational(3));
    dc.SetPrinting(true);
    EXPECT_EQ(render->GetFontFactor(dc), rational(1));
    EXPECT_EQ(render->GetLayoutPageRect(), CRect(0, 0, 300, 200));
    EXPECT_EQ(render->GetDocumentMode(), document->GetFormFile().GetMode());
}

TEST_F(FormRenderSystem, TheWatermarkCrossesTheLargerSideOfThePage)
{
    const CWatermarkPlacement square = PlaceWatermark(CRect(0, 0, 1500, 1500));
    EXPECT_EQ(square.text, CRect(100, 0, 1500, 1500));
    EXPECT_EQ(square.clip, CRect(0, 0, 1500, 1500));
    EXPECT_EQ(square.escapement, 470);
    EXPECT_EQ(PlaceWatermark(CRect(0, 0, 300, 200)).escapement, 355); // atan(200 / 280) is 35.54 degrees
    EXPECT_EQ(PlaceWatermark(CRect(0, 0, 10, 0)).text, CRect(0, 0, 10, 0));
}

TEST_F(FormRenderSystem, TheWatermarkMarksPrintedFormsWithErrorsOnly)
{
    // The square page of 1500 x 1500 pixels.
    page.layout->SetPageSize(NObj::CSize(1500, 1500));
    image->image->picture = WhiteImage(1500, 1500);
    text->SetText(CUnicodeString(), 0);
    dynamic_cast<IFormCheckmarkBlock*>(check)->SetChecked(0);
    dynamic_cast<IFormDateBlock*>(date)->SetDate(NObj::SYSTEMTIME{}, 0);
    const struct {
        std::vector<int> levels;
        bool printing;
        bool marked;
    } cases[] = {
        {{}, true, false},
        {{CFormError::Warning, CFormError::Warning}, true, false},
        {{CFormError::Warning, CFormError::Error}, true, true},
        {{CFormError::CriticalError}, true, true},
        {{CFormError::CriticalError}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.levels.size() << " errors, printing " << c.printing);
        document->GetFormFile().ClearErrors();
        for (int level : c.levels)
            AddError(level);
        std::unique_ptr<CFormRender> render = Render(c.printing ? nullptr : &view);
        const QImage image = Drawn(*render, c.printing);
        // The text's grey, smoothed toward the white page at its edges.
        int greys = 0, others = 0, darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (p == qRgb(255, 255, 255))
                    continue;
                const bool grey = qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) >= 0x7F;
                (grey ? greys : others) += 1;
                darkest = std::min(darkest, qRed(p));
            }
        EXPECT_EQ(greys > 0, c.marked);
        EXPECT_EQ(others, 0);
        if (c.marked) {
            SaveShot(image, "FormRenderWatermark");
            EXPECT_EQ(darkest, 0x7F);
            // Rising across the page, centred on the page less its left
            // fifteenth: (800, 750).
            const QRect ink = InkBox(image);
            EXPECT_GT(ink.width(), 700);
            EXPECT_GT(ink.height(), 700);
            EXPECT_NEAR(ink.center().x(), 800, 60);
            EXPECT_NEAR(ink.center().y(), 750, 60);
            EXPECT_FALSE(InkBox(image.copy(ink.right() - 100, ink.top(), 100, 100)).isEmpty());
        }
    }
    EXPECT_TRUE(handler.texts.empty());
}

TEST_F(FormRenderSystem, OnBitmapDrawsThePageWithItsValuesIntoTheBand)
{
    std::unique_ptr<CFormRender> render = Render(&view);
    QImage screen = WhitePage();
    Wnd::Dc dc(&screen);
    render->Draw(dc, 1, 2);
    const size_t fetches = image->image->seen.size();

    // A band of the text field's rows, black as the library hands it over.
    CDibBitmap band(NObj::CSize(300, 16), 24, 0, 0, true);
    const CRect region(0, 20, 300, 36);
    render->ModifyBitmap(&region, &band);
    const QImage drawn = DibToImage(band).convertToFormat(QImage::Format_RGB32);
    SaveShot(drawn, "FormRenderBand");
    EXPECT_EQ(render->GetScale(), rational(1, 2));
    EXPECT_EQ(render->GetTextScale(), rational(1));
    EXPECT_EQ(image->image->seen.size(), fetches + 1);
    EXPECT_EQ(image->image->seen.back().scale, rational(1));
    // White page, the text and the mark inside their fields' columns only.
    const QRect ink = InkBox(drawn);
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), kTextBox.left);
    EXPECT_LT(ink.right(), kCheckBox.right);
    EXPECT_FALSE(InkBox(drawn.copy(kTextBox.left, 0, kTextBox.Width(), 16)).isEmpty());
    EXPECT_EQ(drawn.pixel(250, 5), qRgb(255, 255, 255));

    CDibBitmap shorter(NObj::CSize(300, 15), 24, 0, 0, true);
    EXPECT_TRUE(UnsupTest::RaisesInternalError([&] { render->OnBitmap(region, &shorter); }));
}

TEST_F(FormRenderSystem, ADateIsDrawnWithoutAViewAndOnScreenOnlyForTheShownPage)
{
    text->SetText(CUnicodeString(), 0);
    dynamic_cast<IFormCheckmarkBlock*>(check)->SetChecked(0);
    std::unique_ptr<CFormRender> printing = Render(nullptr);
    document->GetFormFile().SetCurrentPage(-1);
    EXPECT_TRUE(Inked(Drawn(*printing, true), kDateBox));
    EXPECT_TRUE(handler.texts.empty());

    // A view whose tabs show another page than the current one is a fault.
    view.shownTab = 0;
    std::unique_ptr<CFormRender> screen = Render(&view);
    EXPECT_FALSE(Inked(Drawn(*screen, false), kDateBox));
    ASSERT_EQ(handler.texts.size(), 1u);
    EXPECT_NE(handler.texts[0].find(u"FormRenderSystem"), std::u16string::npos);
    document->GetFormFile().SetCurrentPage(0);
    EXPECT_TRUE(Inked(Drawn(*screen, false), kDateBox));
    EXPECT_EQ(handler.texts.size(), 1u);
}

} // namespace
