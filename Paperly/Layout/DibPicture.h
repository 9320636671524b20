#pragma once
// The image library's bitmaps (a DIB in memory: rows bottom-up unless the
// height is negative, a colour table below 16 bits) as Qt images, and the
// drop-out of pale colours that printing applies to them.

#include <QImage>

#include <cstdint>

class CDibBitmap;

// The bitmap's pixels, top row first. table, when given, stands for the
// bitmap's own colour table (entries of blue, green, red, reserved, as many
// as the bitmap has). A layout the drawing cannot read (a compression, a
// depth other than 1, 4, 8, 16, 24 or 32, rows missing) raises
// ERR_NO_GDI_RESOURCE.
QImage DibToImage(const CDibBitmap& bitmap, const uint8_t* table = nullptr);

// What was drawn into an image of the bitmap's size, written back into the
// bitmap's rows; below 16 bits each pixel takes the nearest entry of the
// bitmap's table. Another size is an internal error.
void ImageToDib(const QImage& image, CDibBitmap& bitmap);

// The picture as a device keeps it best: a picture of two colours, black
// and white, as one bit a pixel with black first (what a PDF writer keeps as
// a bilevel image), an indexed picture of greys as 8-bit grey; any other
// unchanged.
QImage PrintablePicture(QImage picture);

// A colour drops out when any of its components is at or above the
// threshold: it then prints white.
bool DropsOut(uint8_t red, uint8_t green, uint8_t blue, uint8_t threshold);
// A colour of the form 0x00BBGGRR, 0x00FFFFFF when it drops out.
uint32_t DropOutColour(uint32_t colour, uint8_t threshold);
// Every entry of a colour table that drops out becomes white; the reserved
// byte stays.
void DropOutColourTable(uint8_t* table, int entries, uint8_t threshold);
