// Whether a page is one placed picture, so that its image can be written
// directly instead of rendering the page.

#include "PDFPageContent.h"

#include "PDFMessages.h"

using NObj::CString;

bool CPDFPageContent::FindSingleImage(CString& name, double& width, double& height)
{
    gather();
    m_states.DeleteAll();
    m_states.Add(CPDFGraphicsState());
    bool found = false;
    const int size = m_content.Size();
    int pos = 0;
    while (true) {
        SkipBlanks(m_content, pos);
        if (pos >= size)
            break;
        const uint8_t c = m_content[pos];
        if (c == '(' || c == '<' || c == '[') {
            if (!SkipValue(m_content, pos, 0))
                return false;
            continue;
        }
        if (c == '/') {
            ++pos;
            ReadWord(m_content, pos, DelimiterChars, false);
            continue;
        }
        const int start = pos;
        const CString word = ReadWord(m_content, pos, DelimiterChars, false);
        double number = 0;
        if (word.IsEmpty())
            return false;
        if (ReadNumber(word, number))
            continue;
        if (word == "Do") {
            int before = start - 1;
            const CString image = ReadWordBackward(m_content, before, DelimiterChars);
            if (image.IsEmpty() || before < 0 || m_content[before] != '/')
                return false;
            const CPDFMatrix& ctm = top().ctm;
            if (ctm.a < 0.001 || ctm.d < 0.001)
                return false;
            name = image;
            width = ctm.a;
            height = ctm.d;
            found = true;
        } else if (word == "q") {
            pushState();
        } else if (word == "Q") {
            if (m_states.Size() <= 1)
                return false;
            popState();
        } else if (word == "cm") {
            CPDFMatrix m;
            readMatrix(start, m);
            top().ctm = m.Then(top().ctm);
        } else if (!(word == "BDC" || word == "BMC" || word == "DP" || word == "EMC" || word == "MP" ||
                     word == "g" || word == "G" || word == "k" || word == "K" || word == "rg" || word == "RG")) {
            return false;
        }
    }
    return found;
}
