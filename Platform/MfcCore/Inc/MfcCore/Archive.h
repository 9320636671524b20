// The window library's buffered binary stream over a CFile.
//
// Our own encoding, the same on every machine: integers are stored in their
// width (8, 16, 32 or 64 bits), little-endian, two's complement for signed
// ones; bool is one byte, 0 or 1; float and double are their IEEE 754 bits
// stored as 32- and 64-bit integers. Nothing else is added: no tags, no
// lengths. Files of the Windows window library are not readable.
#pragma once

#include "MfcCore/File.h"

#include <cstdint>
#include <vector>

namespace Mfc {

class CArchive {
public:
    enum Mode : unsigned int { store = 0, load = 1, bNoFlushOnDelete = 2 };

    // bufferSize is the caller's; buffer, when given, holds that many bytes
    // and stays the caller's.
    CArchive(CFile* file, unsigned int mode, int bufferSize = 4096, void* buffer = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return (m_mode & load) != 0; }
    bool IsStoring() const { return !IsLoading(); }
    CFile* GetFile() const { return m_file; }

    // The bytes read: fewer than count only at the end of the file.
    unsigned int Read(void* buffer, unsigned int count);
    void Write(const void* buffer, unsigned int count);
    // Storing: writes the buffer to the file. Loading: gives the bytes read
    // ahead back to the file, so that its position is the archive's.
    void Flush();
    // Flushes and lets go of the file.
    void Close();
    // Lets go of the file without writing what the buffer holds.
    void Abort();

    CArchive& operator<<(std::uint8_t value);
    CArchive& operator<<(std::int8_t value) { return *this << static_cast<std::uint8_t>(value); }
    CArchive& operator<<(char value) { return *this << static_cast<std::uint8_t>(value); }
    CArchive& operator<<(bool value) { return *this << static_cast<std::uint8_t>(value ? 1 : 0); }
    CArchive& operator<<(std::uint16_t value);
    CArchive& operator<<(std::int16_t value) { return *this << static_cast<std::uint16_t>(value); }
    CArchive& operator<<(std::uint32_t value);
    CArchive& operator<<(std::int32_t value) { return *this << static_cast<std::uint32_t>(value); }
    CArchive& operator<<(std::uint64_t value);
    CArchive& operator<<(std::int64_t value) { return *this << static_cast<std::uint64_t>(value); }
    CArchive& operator<<(float value);
    CArchive& operator<<(double value);

    CArchive& operator>>(std::uint8_t& value);
    CArchive& operator>>(std::int8_t& value);
    CArchive& operator>>(char& value);
    CArchive& operator>>(bool& value);
    CArchive& operator>>(std::uint16_t& value);
    CArchive& operator>>(std::int16_t& value);
    CArchive& operator>>(std::uint32_t& value);
    CArchive& operator>>(std::int32_t& value);
    CArchive& operator>>(std::uint64_t& value);
    CArchive& operator>>(std::int64_t& value);
    CArchive& operator>>(float& value);
    CArchive& operator>>(double& value);

private:
    void writeLittle(std::uint64_t value, int bytes);
    std::uint64_t readLittle(int bytes);
    void fill();

    CFile* m_file;
    unsigned int m_mode;
    std::vector<std::uint8_t> m_own;
    std::uint8_t* m_buffer;
    std::size_t m_size;
    std::size_t m_next = 0; // next byte to read or write
    std::size_t m_end = 0;  // loading: bytes in the buffer
    int m_uncaught;
};

} // namespace Mfc
