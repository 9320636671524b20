#include "StripFile.h"

#include "ImageTools.h"

#include "Exceptions.h"
#include "TempFile.h"

CStripFile::CStripFile(int lines) : lines(lines), m_name(NObj::TempFile::New(GetImageToolsFilePrefix()))
{
}

CStripFile::~CStripFile()
{
    try {
        if (m_reader)
            m_reader->Abort();
        m_reader.reset();
        NObj::TempFile::Delete(m_name);
    } catch (NObj::CException* e) {
        e->Delete();
    }
}

NObj::CFile* CStripFile::OpenForWriting()
{
    // The file exists already, made for this user alone: written in place.
    return new NObj::CFile(m_name, NObj::ofWrite | NObj::ofCreate | NObj::ofNoTruncate | NObj::ofShareExclusive);
}

NObj::CFile* CStripFile::OpenForReading()
{
    return new NObj::CFile(m_name, NObj::ofRead | NObj::ofShareRead);
}

void CStripFile::Write(const void* data, int bytes)
{
    std::unique_ptr<NObj::CFile> file(OpenForWriting());
    file->Write(data, bytes);
    file->Close();
}

int CStripFile::Read(void* data, int bytes)
{
    if (!m_reader)
        m_reader.reset(OpenForReading());
    return m_reader->Read(data, bytes);
}

void CStripFile::ReadRecord(void* data, int bytes)
{
    if (!m_reader)
        m_reader.reset(OpenForReading());
    m_reader->ReadRecord(data, bytes);
}

int CStripFile::Length()
{
    if (!m_reader)
        m_reader.reset(OpenForReading());
    return m_reader->GetLength();
}
