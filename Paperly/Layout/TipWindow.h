#pragma once
// The tip with a field's comment beside the cursor: a bordered window that
// fits its text (lines of at most 300 pixels, wrapped at words) and goes
// away as tooltips do, when the pointer leaves its owner, a key or a mouse
// button is pressed, the wheel turns or a window is activated or left (a
// dialog opened). Once gone it stays hidden; the owner makes a new one for
// the next comment.

#include <QLabel>
#include <QPointer>

class CTipWindow : public QLabel {
public:
    static constexpr int kMaxWidth = 300;

    CTipWindow(const QString& text, QWidget* owner);
    ~CTipWindow() override;

    // Shown with its top-left corner at the point, kept on the screen.
    void ShowAt(const QPoint& global);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_owner;
};
