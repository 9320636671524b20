#pragma once
// A dialog's owner-drawn button that shows a colour (0x00BBGGRR) and lets
// the user choose another one; without a colour (kNoColor) or disabled it
// shows "Unspecified color" on the button face instead.

#include "Setup.h"

#include <QObject>

class QPainter;
class QPushButton;
class QWidget;

class CColorButton : public QObject {
public:
    static constexpr NObj::COLORREF kNoColor = 0xFFFFFFFF;

    CColorButton() = default;
    CColorButton(const CColorButton&) = delete;
    CColorButton& operator=(const CColorButton&) = delete;

    // Takes over the template's owner-drawn button of that id; another
    // kind of control, none, or a second attach is an internal error.
    void SubclassDlgItem(int id, QWidget* parent);
    bool IsAttached() const { return m_button != nullptr; }
    QPushButton* GetSafeHwnd() const { return m_button; }

    // Repaints only when the colour changes.
    void SetColor(NObj::COLORREF color);
    NObj::COLORREF GetColor() const { return m_color; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void DrawItem(QPainter& painter, bool pressed, bool focused);
    // The colour dialog on the current colour; OK sets the chosen one.
    virtual void OnClicked();

private:
    QPushButton* m_button = nullptr;
    NObj::COLORREF m_color = kNoColor;
};
