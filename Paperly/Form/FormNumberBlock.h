#pragma once
// The number field: a decimal number as text, checked as it is typed or
// imported, normalised to the field's decimal separator, rounded to its
// decimal places and laid out for its character cells.

#include "FormattedBlockBase.h"

class IFormNumberBlock : public IBaseTextBlock {
public:
    virtual int GetDecimalPlaces() const = 0;
    // Not validated.
    virtual void SetDecimalPlaces(int places) = 0;
    virtual NObj::CUnicodeString GetDecimalSeparator() const = 0;
    // Exactly one character, else ERR_QW_INCORRECT_DECIMAL_SEPARATOR_LENGHT.
    virtual void SetDecimalSeparator(const NObj::CUnicodeString& separator) = 0;
    virtual int GetShowSeparator() const = 0;
    virtual void SetShowSeparator(int flag) = 0;
    virtual const NObj::CUnicodeString& GetMinValue() const = 0;
    virtual void SetMinValue(const NObj::CUnicodeString& value) = 0;
    virtual const NObj::CUnicodeString& GetMaxValue() const = 0;
    virtual void SetMaxValue(const NObj::CUnicodeString& value) = 0;
};

// The value as the field's interfaces give it: IBlock's GetText is the
// stored number, IBaseTextBlock's the number laid out for drawing.
class CFormNumberValue : public CFormattedBlockWithList {
public:
    NObj::CUnicodeString GetText() const override { return m_value; }

protected:
    explicit CFormNumberValue(int kind) : CFormattedBlockWithList(kind) {}

    NObj::CUnicodeString m_value;
};

class CFormNumberDisplay : public IFormNumberBlock {
public:
    NObj::CUnicodeString GetText() const override { return GetDisplayText(); }
    virtual NObj::CUnicodeString GetDisplayText() const = 0;
};

class CFormNumberBlock : public CFormNumberValue, public CFormNumberDisplay {
public:
    using CShellBlock::Serialize;
    using CFormNumberValue::GetText;

    explicit CFormNumberBlock(int kind = BLOCK_NUMBER);

    int GetDecimalPlaces() const override { return m_decimalPlaces; }
    void SetDecimalPlaces(int places) override;
    NObj::CUnicodeString GetDecimalSeparator() const override { return m_decimalSeparator; }
    void SetDecimalSeparator(const NObj::CUnicodeString& separator) override;
    int GetShowSeparator() const override { return m_showSeparator; }
    void SetShowSeparator(int flag) override;
    const NObj::CUnicodeString& GetMinValue() const override { return m_minValue; }
    void SetMinValue(const NObj::CUnicodeString& value) override;
    const NObj::CUnicodeString& GetMaxValue() const override { return m_maxValue; }
    void SetMaxValue(const NObj::CUnicodeString& value) override;

    // The stored rows, each laid out for the cells by the field's alignment.
    NObj::CUnicodeString GetDisplayText() const override;
    const NObj::CUnicodeString& GetValue() const { return m_value; }

    // The input as typed, normalised to the field's separator; the editor
    // resets it to the value when it closes.
    NObj::CUnicodeString& GetEditingText() { return m_editingText; }
    void SetImportMode(bool flag) { m_importMode = flag; }
    // Whether the last SetText refused its input, and whether the value
    // stands as it was typed.
    bool IsInputRefused() const { return m_inputRefused != 0; }
    bool IsShownAsTyped() const { return m_shownAsTyped != 0; }

    void Check(CStrings& messages) const override;
    // Checks, normalises, rounds and lays out the text; false when refused.
    // normalise: read "." and "," alike as the decimal point.
    bool SetText(const NObj::CUnicodeString& text, int normalise) override;
    void CopyValue(NObj::IObject* source) override;
    void CopyFrom(NObj::IObject* source) override;
    void ClearValue() override { SetText(NObj::CUnicodeString(), 0); }
    bool IsEmpty() const override { return m_value.IsEmpty(); }
    void CopyAttributes(NObj::IObject* source) override;
    void Serialize(NObj::CArchive& archive, bool withoutContent) override;
    NObj::CUnicodeString GetFieldDefXml() const override;

    // One number row laid out for the field's cells; a row that is no number
    // gives the field's value.
    NObj::CUnicodeString FormatNumberForCells(const NObj::CUnicodeString& row, int alignment, int showSeparator) const;

private:
    template <class F>
    void change(bool equal, F&& store);
    // False when the row is no number.
    bool layoutRow(const NObj::CUnicodeString& row, int alignment, int showSeparator,
                   NObj::CUnicodeString& laidOut) const;
    void storeValue(const NObj::CUnicodeString& value);
    bool refuse();
    // Reports a limit that is no number once, then treats it as none.
    bool limitHolds(const NObj::CUnicodeString& limit, int64_t value, bool lower) const;

    NObj::CUnicodeString m_decimalSeparator;
    int32_t m_decimalPlaces = 0;
    int32_t m_showSeparator = 1;
    NObj::CUnicodeString m_minValue;
    NObj::CUnicodeString m_maxValue;
    int32_t m_inputRefused = 0;
    uint8_t m_shownAsTyped = 0;
    uint8_t m_importMode = 0;
    NObj::CUnicodeString m_editingText;
    mutable bool m_badLimitReported = false;
};

// The value and the format of the number as they were.
class CFormNumberBlockUndoEvent : public IUndoEvent {
public:
    explicit CFormNumberBlockUndoEvent(CFormNumberBlock* block);
    void Apply() override;
    bool Merge(IUndoEvent*, bool, IUndoEvent*&) override { return false; }

private:
    NObj::CPtr<CFormNumberBlock> m_block;
    NObj::CUnicodeString m_value;
    NObj::CUnicodeString m_decimalSeparator;
    int32_t m_decimalPlaces;
    int32_t m_showSeparator;
    NObj::CUnicodeString m_minValue;
    NObj::CUnicodeString m_maxValue;
};
