#include "AdapterTestSupport.h"
#include "Reports.h"

#include "HyperLink.h"
#include "NimboApp.h"
#include "NimboFrame.h"
#include "Toolbars.h"

#include "MessageHandlers.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

using NObj::CArray;
using NObj::CUnicodeString;
using namespace UnsupTest;

namespace {

std::u16string Text(const CUnicodeString& text)
{
    return std::u16string(text.Ptr(), static_cast<size_t>(text.Length()));
}

// A view that answers the boxes and the navigator as a form of count pages does.
class PageView : public Wnd::View, public IComboTarget, public IFontTarget, public IPageNavigatorTarget {
public:
    void QueryComboTarget(int, bool& enable) override { enable = true; }
    void ChangeFontName(const CUnicodeString& face) override { faces.push_back(Text(face)); }
    void ChangeFontSize(int twentieths) override { sizes.push_back(twentieths); }
    void QueryPageNavigator(CPageNavigatorQuery& query) override
    {
        if (query.action == CPageNavigatorQuery::goToPage) {
            if (query.pageIndex < 0 || query.pageIndex >= count)
                return;
            current = query.pageIndex;
        }
        query.result = count > 1;
        query.pageIndex = current;
        query.pageCount = count;
    }
    int count = 12;
    int current = 0;
    std::vector<std::u16string> faces;
    std::vector<int> sizes;
};

class BarsFrame : public CNimboFrame {
protected:
    void OnReBarCreated() override
    {
        standard = new CStandardToolbar;
        standard->Create(106, this);
        GetReBarExt().AddBar(standard, Wnd::ReBar::bandGripperAlways);
        format = new CFormatToolbar;
        format->Create(104, this);
        GetReBarExt().AddBar(format, Wnd::ReBar::bandGripperAlways);
    }

public:
    CStandardToolbar* standard = nullptr;
    CFormatToolbar* format = nullptr;
};

class Bars : public AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        shell = std::make_unique<CNimboApp>();
        switcher = std::make_unique<NObj::CMessageHandlerSwitcher>(&shown);
        frame = new BarsFrame;
        app->SetMainWindow(frame);
        frame->LoadFrame();
        view = new PageView;
        frame->SetView(view);
        frame->resize(1000, 400);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        Activate();
    }
    void TearDown() override
    {
        delete frame;
        switcher.reset();
        shell.reset();
        AdapterTest::TearDown();
    }
    void Activate()
    {
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    void Focus(QWidget* widget)
    {
        Activate();
        widget->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    void TypeAndEnter(const char* text)
    {
        QWidget* typing = QApplication::focusWidget();
        ASSERT_NE(typing, nullptr);
        QTest::keyClicks(typing, text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    std::unique_ptr<CNimboApp> shell;
    NObj::Testing::CRecordingHandler shown;
    std::unique_ptr<NObj::CMessageHandlerSwitcher> switcher;
    BarsFrame* frame = nullptr;
    PageView* view = nullptr;
};

} // namespace

TEST_F(Bars, TheControlsStayOffUntilTheFirstIdlePassAndTheNavigatorShowsThePage)
{
    CStandardToolbar& bar = *frame->standard;
    EXPECT_FALSE(bar.zoomBox.isEnabled());
    EXPECT_FALSE(bar.navigator.isEnabled());
    EXPECT_TRUE(bar.IsButtonHidden(ID_ZOOM_BOX));
    EXPECT_EQ(bar.navigator.width(), 100);
    app->RunIdle();
    EXPECT_TRUE(bar.navigator.isEnabled());
    EXPECT_EQ(bar.navigator.text(), "1 of 12");
    frame->grab().save(QString(TEST_OUTPUT_DIR) + "/Toolbars.png");

    view->count = 1;
    app->RunIdle();
    EXPECT_FALSE(bar.navigator.isEnabled());
    EXPECT_EQ(bar.navigator.text(), "1 of 1");
}

TEST_F(Bars, TheNavigatorGoesToATypedPageAndNamesOneItCannot)
{
    CPageNavigator& navigator = frame->standard->navigator;
    app->RunIdle();
    struct CCase {
        const char* typed;
        std::u16string error; // the number or text the message names
        const char* shownAfter;
    };
    const CCase cases[] = {{"3", u"", "3 of 12"}, {"0", u"0", "0"}, {"x", u"x", "x"}, {"13", u"13", "13"}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.typed);
        shown.texts.clear();
        Focus(&navigator);
        navigator.selectAll();
        TypeAndEnter(c.typed);
        app->RunIdle();
        if (c.error.empty()) {
            EXPECT_TRUE(shown.texts.empty());
            EXPECT_EQ(view->current, 2);
        } else {
            ASSERT_EQ(shown.texts.size(), 1u);
            EXPECT_NE(shown.texts[0].find(u"'" + c.error + u"'"), std::u16string::npos);
        }
        EXPECT_EQ(navigator.text(), c.shownAfter);
    }
}

TEST_F(Bars, FontBoxesSendTheFullNameAndTheSizeInTwentieths)
{
    app->RunIdle();
    CFontNameComboBox& names = frame->format->fontName;
    ASSERT_GT(names.count(), 0);
    for (int i = 0; i < names.count(); ++i) {
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(names.itemText(i));
        EXPECT_FALSE(systems.size() == 1 && systems.front() == QFontDatabase::Symbol) << names.itemText(i).toStdString();
    }
    QString first;
    for (int i = 0; i < names.count() && first.isEmpty(); ++i)
        if (names.itemText(i).startsWith("DejaVu"))
            first = names.itemText(i);
    ASSERT_FALSE(first.isEmpty());
    Focus(&names);
    names.lineEdit()->selectAll();
    TypeAndEnter("DejaV");

    ASSERT_EQ(view->faces.size(), 1u);
    EXPECT_EQ(view->faces[0], first.toStdU16String());

    CFontSizeComboBox& sizes = frame->format->fontSize;
    EXPECT_EQ(sizes.count(), 18);
    struct CCase {
        const char* typed;
        int sent; // 0: nothing
    };
    for (const CCase& c : {CCase{"10.5", 210}, CCase{"200", 2400}, CCase{"1", 80}, CCase{"abc", 0}}) {
        SCOPED_TRACE(c.typed);
        view->sizes.clear();
        Focus(&sizes);
        sizes.lineEdit()->selectAll();
        TypeAndEnter(c.typed);
        EXPECT_EQ(view->sizes, c.sent ? std::vector<int>{c.sent} : std::vector<int>{});
    }
}

TEST_F(Bars, AnAddedFontIsListedAndTheChosenNameStays)
{
    CFontNameComboBox& names = frame->format->fontName;
    const int before = names.count();
    names.setCurrentIndex(0);
    const QString chosen = names.currentText();
    const int added = QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf");
    ASSERT_GE(added, 0);
    QApplication::processEvents();
    EXPECT_GE(names.count(), before);
    EXPECT_EQ(names.currentText(), chosen);
    QFontDatabase::removeApplicationFont(added);
}

TEST(HyperLink, OpensOnlyWebAndMailTargetsAndReportsAFailure)
{
    Wnd::Application app;
    NObj::Testing::CRecordingHandler shown;
    NObj::CMessageHandlerSwitcher switcher(&shown);
    std::vector<std::u16string> opened;
    int answer = 42;
    CHyperLink::SetOpener([&](const CUnicodeString& target) {
        opened.push_back(Text(target));
        return answer;
    });
    struct CCase {
        const char* text;
        const char16_t* target;
        const char16_t* tip;
        bool opens;
    };
    const CCase cases[] = {
        {"www.example.org", u"http://www.example.org", u"Go to www.example.org", true},
        {"mailto:a@example.org", u"mailto:a@example.org", u"E-mail a@example.org", true},
        {"https://example.org/x", u"https://example.org/x", u"https://example.org/x", true},
        {"file:///etc/passwd", u"file:///etc/passwd", u"file:///etc/passwd", false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.text);
        opened.clear();
        shown.texts.clear();
        CHyperLink link;
        link.setText(c.text);
        link.Attach();
        EXPECT_EQ(Text(link.GetURL()), c.target);
        EXPECT_EQ(Text(link.ToolTipText()), c.tip);
        link.resize(200, 20);
        QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(link.IsVisited(), c.opens);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
        if (!c.opens) {
            ASSERT_EQ(shown.texts.size(), 1u);
            EXPECT_EQ(shown.texts[0], u"Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.");
        }
    }

    // A failing opener: the error of its code, and the link stays unvisited.
    answer = 2;
    shown.texts.clear();
    CHyperLink link;
    link.setText("www.example.org");
    link.Attach();
    link.resize(200, 20);
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(link.IsVisited());
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(shown.texts[0], u"Unable to open hyperlink:\n\nThe specified file was not found.");
    CHyperLink::SetOpener(nullptr);
}

TEST(HyperLink, TheMouseLeavingRestoresTheFontAtTheNextTickUnlessAlwaysUnderlined)
{
    Wnd::Application app;
    for (int mode : {-1, 1}) {
        SCOPED_TRACE(mode);
        CHyperLink link;
        link.setText("www.example.org");
        link.Attach();
        link.SetUnderline(mode);
        link.resize(200, 20);
        link.show();
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), link.mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&link, &move);
        EXPECT_TRUE(link.IsOver());
        EXPECT_TRUE(link.font().underline());
        EXPECT_EQ(link.TextColor(), link.hoverColor);
        link.Tick(link.mapToGlobal(QPoint(500, 500)));
        EXPECT_FALSE(link.IsOver());
        EXPECT_EQ(link.font().underline(), mode == 1);
        EXPECT_EQ(link.TextColor(), link.linkColor);
    }
}
