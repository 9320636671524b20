#pragma once
// A whole black-and-white page of run-length lines in one block of address
// space, reserved once and committed as the page grows, so the data never
// move and pointers into them stay valid. The block begins with one empty
// line (a lone terminator) so that the line above the first reads as empty.

#include "HeapManager.h"
#include "RLELines.h"

#include <vector>

class CHugeRLEImage {
public:
    // Sizes in bytes, without the leading terminator: initialSize must be
    // positive and maximumSize not below it. The maximum is reserved, the
    // initial size committed.
    CHugeRLEImage(int initialSize, int maximumSize);
    CHugeRLEImage(const CHugeRLEImage&) = delete;
    CHugeRLEImage& operator=(const CHugeRLEImage&) = delete;

    // Commits newSize bytes (without the leading terminator); beyond the
    // maximum it raises ERR_IMGTL_HUGERLEIMAGE_OVERFLOW and the data stay as
    // they were.
    void Grow(int newSize);
    // Line i begins at GetLine(i); GetLine(lineCount) is the end of the last line.
    void BuildLineIndex();
    const TRLEWord* GetLine(int i) const { return m_lineIndex[static_cast<std::size_t>(i)]; }

    // The first word after the leading terminator.
    TRLEWord* Lines() const { return m_data + 1; }
    // The room for lines, in bytes and in words.
    int Size() const { return m_size - 4; }
    int MaximumSize() const { return m_maximumSize - 4; }
    int CapacityWords() const { return Size() / 4; }

    int extraOwners = 0;
    int lineCount = 0;
    int width = 0;

private:
    NObj::COneBlockAllocator m_block;
    TRLEWord* m_data;
    std::vector<const TRLEWord*> m_lineIndex;
    int m_maximumSize;
    int m_size;
};

// Holds one image and counts as one of its owners.
class CHugeRLEImagePtr {
public:
    CHugeRLEImagePtr() = default;
    // Takes an image that nobody else owns.
    explicit CHugeRLEImagePtr(CHugeRLEImage* image) { Attach(image); }
    CHugeRLEImagePtr(const CHugeRLEImagePtr& other) { *this = other; }
    CHugeRLEImagePtr& operator=(const CHugeRLEImagePtr& other);
    ~CHugeRLEImagePtr() { Release(); }

    void Attach(CHugeRLEImage* image);
    // The last owner frees the image and its block.
    void Release();

    CHugeRLEImage* Get() const { return m_image; }
    CHugeRLEImage* operator->() const;
    explicit operator bool() const { return m_image != nullptr; }

private:
    CHugeRLEImage* m_image = nullptr;
};

// The image with lines and columns exchanged: the W lines of width H of an
// image of H lines of width W, with its line index built.
CHugeRLEImagePtr TransposeHugeRLEImage(const CHugeRLEImagePtr& source);
