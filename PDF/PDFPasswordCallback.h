#pragma once
// The password callback handed to the outside converter: it passes the
// question on to the caller's callback, if the caller gave one.

#include "PDFExtractor.h"

class CPDFPasswordCallback : public IPDFPasswordCallback {
public:
    explicit CPDFPasswordCallback(IPDFPasswordCallback* caller) : m_caller(caller) {}
    // The caller's answer; false without a caller.
    bool GetPassword(const NObj::CUnicodeString& fileName, NObj::CUnicodeString& password) override
    {
        return m_caller && m_caller->GetPassword(fileName, password);
    }

private:
    IPDFPasswordCallback* m_caller;
};
