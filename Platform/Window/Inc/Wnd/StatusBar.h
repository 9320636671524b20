#pragma once
// The status bar: panes by command id, the message pane (id 0) stretching
// over the free room, the others as wide as their text. A pane's text can be
// repainted at once, for work that keeps the event loop from running.

#include <QStatusBar>
#include <QString>

#include <vector>

class QLabel;

namespace Wnd {

class FrameWindow;

class StatusBar : public QStatusBar {
public:
    enum : int {
        paneNoBorders = 0x0100,
        panePopout = 0x0200,
        paneDisabled = 0x04000000,
        paneStretch = 0x08000000,
    };

    explicit StatusBar(QWidget* parent = nullptr);

    // One pane per id, in order; a pane's first text and width are its
    // string's; id 0 is the message pane.
    void SetIndicators(const std::vector<int>& ids);
    int PaneCount() const { return static_cast<int>(m_panes.size()); }
    int CommandToIndex(int id) const;
    int GetItemID(int index) const;
    // width is the room for the text, in pixels.
    void GetPaneInfo(int index, int& id, int& style, int& width) const;
    void SetPaneInfo(int index, int id, int style, int width);
    QString GetPaneText(int index) const;
    // With update the pane is repainted before this returns; while its window
    // paints, as soon as that paint has ended.
    bool SetPaneText(int index, const QString& text, bool update = true);
    QRect GetItemRect(int index) const;
    QLabel* PaneLabel(int index) const;

    // The message pane's text, through OnSetText; null empties it.
    bool SetWindowText(const QString* text);

    // Each idle pass: the indicator panes' state through the target's routing.
    virtual void OnUpdateCmdUI(FrameWindow* target, bool disableIfNoHandler);

protected:
    // The base shows text in the message pane; false when there is none.
    virtual bool OnSetText(const QString* text);

private:
    struct Pane {
        int id;
        int style;
        int width;
        QString text;
        QLabel* label;
    };
    void Apply(Pane& pane);

    std::vector<Pane> m_panes;
};

} // namespace Wnd
