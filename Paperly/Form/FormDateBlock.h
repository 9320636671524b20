#pragma once
// The date field: one calendar date, shown and typed through the field's
// date pattern, with an optional lower and upper limit.

#include "FormattedBlockBase.h"

#include "Time.h"

class IFormDateBlock : public virtual NObj::IObject {
public:
    virtual void GetDateFormat(NObj::CUnicodeString& pattern) const = 0;
    // Stored in the canonical form of the pattern's date format; a pattern
    // that names no date format gives the default one.
    virtual void SetDateFormat(const NObj::CUnicodeString& pattern) = 0;
    virtual const NObj::SYSTEMTIME& GetDate() const = 0;
    // Changes with the same nonzero merge key undo in one step.
    virtual void SetDate(const NObj::SYSTEMTIME& date, int mergeKey) = 0;
    virtual const NObj::SYSTEMTIME& GetMinValue() const = 0;
    virtual void SetMinValue(const NObj::SYSTEMTIME& date) = 0;
    virtual const NObj::SYSTEMTIME& GetMaxValue() const = 0;
    virtual void SetMaxValue(const NObj::SYSTEMTIME& date) = 0;
    virtual int GetShowSeparator() const = 0;
    virtual void SetShowSeparator(int flag) = 0;
};

class CFormDateBlock : public CFormattedBlock, public IFormDateBlock {
public:
    using CShellBlock::Serialize;

    explicit CFormDateBlock(int kind = BLOCK_DATE);

    void GetDateFormat(NObj::CUnicodeString& pattern) const override { pattern = m_pattern; }
    void SetDateFormat(const NObj::CUnicodeString& pattern) override;
    const NObj::SYSTEMTIME& GetDate() const override { return m_value; }
    void SetDate(const NObj::SYSTEMTIME& date, int mergeKey) override;
    const NObj::SYSTEMTIME& GetMinValue() const override { return m_minValue; }
    void SetMinValue(const NObj::SYSTEMTIME& date) override;
    const NObj::SYSTEMTIME& GetMaxValue() const override { return m_maxValue; }
    void SetMaxValue(const NObj::SYSTEMTIME& date) override;
    int GetShowSeparator() const override { return m_showSeparator; }
    void SetShowSeparator(int flag) override;

    void Check(CStrings& messages) const override;
    // The empty text for the empty date.
    NObj::CUnicodeString GetText() const override;
    // Read with the pattern; false, with nothing changed, when it does not fit.
    bool SetText(const NObj::CUnicodeString& text, int flag) override;
    void CopyValue(NObj::IObject* source) override;
    void CopyFrom(NObj::IObject* source) override;
    void ClearValue() override;
    bool IsEmpty() const override { return GetText().IsEmpty(); }
    void CopyAttributes(NObj::IObject* source) override;
    void Serialize(NObj::CArchive& archive, bool withoutContent) override;
    NObj::CUnicodeString GetFieldDefXml() const override;

private:
    template <class F>
    void changeAttribute(bool equal, F&& store);

    NObj::CUnicodeString m_pattern;
    NObj::SYSTEMTIME m_value{};
    NObj::SYSTEMTIME m_minValue{};
    NObj::SYSTEMTIME m_maxValue{};
    int32_t m_showSeparator = 0;
};

// Year, month and day all 0.
bool IsEmptyDate(const NObj::SYSTEMTIME& date);
// "DayMonthYear", "MonthDayYear", "YearMonthDay", "YearMonth"; another order
// is a programming fault and gives "".
NObj::CUnicodeString DateOrderName(int order);
// "%04d-%02d-%02d" of year, month and day, as the XML formats write dates.
NObj::CUnicodeString FormatIsoDate(const NObj::SYSTEMTIME& date);
// Year, month and day as far as the text matches that form; the other parts
// stay zero.
NObj::SYSTEMTIME ParseIsoDate(const NObj::CUnicodeString& text);
// The eight 16-bit fields in record order.
void SerializeDateRecord(NObj::CArchive& archive, NObj::SYSTEMTIME& date);

// The pattern, show-separator flag and limits as they were.
class CFormDateBlockAttrUndoEvent : public IUndoEvent {
public:
    explicit CFormDateBlockAttrUndoEvent(CFormDateBlock* block);
    void Apply() override;
    bool Merge(IUndoEvent*, bool, IUndoEvent*&) override { return false; }

private:
    NObj::CPtr<CFormDateBlock> m_block;
    NObj::CUnicodeString m_pattern;
    int32_t m_showSeparator;
    NObj::SYSTEMTIME m_minValue;
    NObj::SYSTEMTIME m_maxValue;
};

// The value as it was; absorbs a later change of the same field made with
// the same nonzero merge key (typing in the date editor).
class CFormDateBlockDateUndoEvent : public IUndoEvent {
public:
    CFormDateBlockDateUndoEvent(CFormDateBlock* block, int mergeKey)
        : m_block(block), m_value(block->GetDate()), m_mergeKey(mergeKey)
    {
    }
    void Apply() override { m_block->SetDate(m_value, m_mergeKey); }
    bool Merge(IUndoEvent* later, bool continuesGroup, IUndoEvent*& merged) override;

private:
    NObj::CPtr<CFormDateBlock> m_block;
    NObj::SYSTEMTIME m_value;
    int m_mergeKey;
};
