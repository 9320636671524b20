#pragma once
// The rebar: bands in rows, each holding one child (a toolbar) with its id,
// width, visibility and row break. Bands keep their order; the last band of
// a row takes the rest of the row.

#include <QColor>
#include <QRect>
#include <QWidget>

#include <vector>

namespace Wnd {

class ReBar : public QWidget {
public:
    // Band styles, numbered as the stored settings and callers know them.
    enum : int {
        bandBreak = 0x0001,
        bandFixedSize = 0x0002,
        bandHidden = 0x0008,
        bandGripperAlways = 0x0080,
        bandNoGripper = 0x0100,
        bandUseChevron = 0x0200,
    };

    struct Band {
        int id = 0;
        QWidget* child = nullptr;
        int style = 0;
        int width = 0;          // 0: as wide as the child needs
        int minChildWidth = 0;  // the child is never narrower, unless 0
        int minChildHeight = 0;
    };

    explicit ReBar(QWidget* parent = nullptr);

    // Appends a band; minChild defaults to the child's size hint. Returns its index.
    int AddBand(QWidget* child, int id, int style, QSize minChild = QSize());
    int BandCount() const { return static_cast<int>(m_bands.size()); }
    const Band& GetBand(int index) const { return m_bands.at(index); }
    // Style, width and minimum child size of the band at index; false for none.
    bool SetBand(int index, int style, int width, int minChildWidth);
    int IdToIndex(int id) const;
    bool MoveBand(int from, int to);
    void ShowBand(int index, bool show);
    // The band's place in the rebar, empty for a hidden band.
    QRect BandRect(int index) const;
    // Its background and every band's.
    void SetBackgroundColor(QColor color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int GripperWidth(const Band& band) const;
    // Places the bands in a width; returns the height used.
    int Layout(int width, bool place);

    std::vector<Band> m_bands;
    std::vector<QRect> m_rects;
};

} // namespace Wnd
