#include "PixwellMessages.h"

using NObj::CError;
using NObj::CMessage;

const CError ERR_IMG_INVALID_MEMORY_IMAGE(u"ERR_IMG_INVALID_MEMORY_IMAGE", 0, u"The source image file is corrupt.");
const CError ERR_IMG_IMAGE_DOCUMENT_IS_DELETED_OR_MODIFIED(
    u"ERR_IMG_IMAGE_DOCUMENT_IS_DELETED_OR_MODIFIED", 0,
    u"Cannot access the method because the image document was deleted or modified.");
const CError ERR_IMG_CANT_MODIFY_READ_ONLY_IMAGE_DOCUMENT(u"ERR_IMG_CANT_MODIFY_READ_ONLY_IMAGE_DOCUMENT", 0,
                                                          u"Image is read-only. Can’t complete operation.");
const CError ERR_IMG_IMAGE_IS_NOT_SUPPORTED_BY_SYSTEM(u"ERR_IMG_IMAGE_IS_NOT_SUPPORTED_BY_SYSTEM", 0,
                                                      u"Image is not supported by system");
const CError ERR_IMG_SAVE_TYPE_NOT_WRITTEN(u"ERR_IMG_SAVE_TYPE_NOT_WRITTEN", 1, u"Images cannot be saved as \"%0\".");

const CMessage MSG_IMG_UNKNOWN_IMAGE_FORMAT(u"MSG_IMG_UNKNOWN_IMAGE_FORMAT", 0, u"Unknown image format");
const CMessage MSG_IMG_PDF_FORMAT(u"MSG_IMG_PDF_FORMAT", 0, u"PDF");

const CMessage MSG_IMG_BMP_OPEN_DESCRIPTION(u"MSG_IMG_BMP_OPEN_DESCRIPTION", 0, u"Bitmap Files");
const CMessage MSG_IMG_DCX_OPEN_DESCRIPTION(u"MSG_IMG_DCX_OPEN_DESCRIPTION", 0, u"DCX Files");
const CMessage MSG_IMG_JPEG_OPEN_DESCRIPTION(u"MSG_IMG_JPEG_OPEN_DESCRIPTION", 0, u"JPEG Files");
const CMessage MSG_IMG_JPEG2K_OPEN_DESCRIPTION(u"MSG_IMG_JPEG2K_OPEN_DESCRIPTION", 0, u"JPEG-2000 Files");
const CMessage MSG_IMG_PCX_OPEN_DESCRIPTION(u"MSG_IMG_PCX_OPEN_DESCRIPTION", 0, u"PCX Files");
const CMessage MSG_IMG_PNG_OPEN_DESCRIPTION(u"MSG_IMG_PNG_OPEN_DESCRIPTION", 0, u"PNG Files");
const CMessage MSG_IMG_TIFF_OPEN_DESCRIPTION(u"MSG_IMG_TIFF_OPEN_DESCRIPTION", 0, u"TIFF Files");
const CMessage MSG_IMG_PDF_OPEN_DESCRIPTION(u"MSG_IMG_PDF_OPEN_DESCRIPTION", 0, u"PDF Files");

const CMessage MSG_IMG_BMP_BW_UNCOMPRESSED_SAVE_DESCRIPTION(u"MSG_IMG_BMP_BW_UNCOMPRESSED_SAVE_DESCRIPTION", 0,
                                                            u"Bitmap, Black and White");
const CMessage MSG_IMG_BMP_GRAY_UNCOMPRESSED_SAVE_DESCRIPTION(u"MSG_IMG_BMP_GRAY_UNCOMPRESSED_SAVE_DESCRIPTION", 0,
                                                              u"Bitmap, Gray");
const CMessage MSG_IMG_BMP_COLOR_UNCOMPRESSED_SAVE_DESCRIPTION(u"MSG_IMG_BMP_COLOR_UNCOMPRESSED_SAVE_DESCRIPTION", 0,
                                                               u"Bitmap, Color");
const CMessage MSG_IMG_DCX_BW_PACKBITS_SAVE_DESCRIPTION(u"MSG_IMG_DCX_BW_PACKBITS_SAVE_DESCRIPTION", 0,
                                                        u"DCX, Black and White");
const CMessage MSG_IMG_DCX_GRAY_PACKBITS_SAVE_DESCRIPTION(u"MSG_IMG_DCX_GRAY_PACKBITS_SAVE_DESCRIPTION", 0,
                                                          u"DCX, Gray");
const CMessage MSG_IMG_DCX_COLOR_PACKBITS_SAVE_DESCRIPTION(u"MSG_IMG_DCX_COLOR_PACKBITS_SAVE_DESCRIPTION", 0,
                                                           u"DCX, Color");
const CMessage MSG_IMG_JPEG_GRAY_JFIF_SAVE_DESCRIPTION(u"MSG_IMG_JPEG_GRAY_JFIF_SAVE_DESCRIPTION", 0, u"JPEG, Gray");
const CMessage MSG_IMG_JPEG_COLOR_JFIF_SAVE_DESCRIPTION(u"MSG_IMG_JPEG_COLOR_JFIF_SAVE_DESCRIPTION", 0,
                                                        u"JPEG, Color");
const CMessage MSG_IMG_PCX_BW_PACKBITS_SAVE_DESCRIPTION(u"MSG_IMG_PCX_BW_PACKBITS_SAVE_DESCRIPTION", 0,
                                                        u"PCX, Black and White");
const CMessage MSG_IMG_PCX_GRAY_PACKBITS_SAVE_DESCRIPTION(u"MSG_IMG_PCX_GRAY_PACKBITS_SAVE_DESCRIPTION", 0,
                                                          u"PCX, Gray");
const CMessage MSG_IMG_PCX_COLOR_PACKBITS_SAVE_DESCRIPTION(u"MSG_IMG_PCX_COLOR_PACKBITS_SAVE_DESCRIPTION", 0,
                                                           u"PCX, Color");
const CMessage MSG_IMG_PNG_BW_PNG_SAVE_DESCRIPTION(u"MSG_IMG_PNG_BW_PNG_SAVE_DESCRIPTION", 0,
                                                   u"PNG, Black and White");
const CMessage MSG_IMG_PNG_GRAY_PNG_SAVE_DESCRIPTION(u"MSG_IMG_PNG_GRAY_PNG_SAVE_DESCRIPTION", 0, u"PNG, Gray");
const CMessage MSG_IMG_PNG_COLOR_PNG_SAVE_DESCRIPTION(u"MSG_IMG_PNG_COLOR_PNG_SAVE_DESCRIPTION", 0, u"PNG, Color");
const CMessage MSG_IMG_TIFF_BW_UNPACKED_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_BW_UNPACKED_SAVE_DESCRIPTION", 0,
                                                         u"TIFF, Black and White, Unpacked");
const CMessage MSG_IMG_TIFF_BW_CCITT3_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_BW_CCITT3_SAVE_DESCRIPTION", 0,
                                                       u"TIFF, Black and White, Group3");
const CMessage MSG_IMG_TIFF_BW_CCITT3FAX_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_BW_CCITT3FAX_SAVE_DESCRIPTION", 0,
                                                          u"TIFF, Black and White, Group3Fax");
const CMessage MSG_IMG_TIFF_BW_CCITT4_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_BW_CCITT4_SAVE_DESCRIPTION", 0,
                                                       u"TIFF, Black and White, Group4");
const CMessage MSG_IMG_TIFF_BW_PACKBITS_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_BW_PACKBITS_SAVE_DESCRIPTION", 0,
                                                         u"TIFF, Black and White, Packbits");
const CMessage MSG_IMG_TIFF_GRAY_UNPACKED_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_GRAY_UNPACKED_SAVE_DESCRIPTION", 0,
                                                           u"TIFF, Gray, Unpacked");
const CMessage MSG_IMG_TIFF_GRAY_PACKBITS_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_GRAY_PACKBITS_SAVE_DESCRIPTION", 0,
                                                           u"TIFF, Gray, Packbits");
const CMessage MSG_IMG_TIFF_GRAY_JPEG_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_GRAY_JPEG_SAVE_DESCRIPTION", 0,
                                                       u"TIFF, Gray, JPEG compression");
const CMessage MSG_IMG_TIFF_GRAY_QUORVELLOSSLESS_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_GRAY_QUORVELLOSSLESS_SAVE_DESCRIPTION", 0,
                                                                  u"TIFF, Gray, Quorvel compression");
const CMessage MSG_IMG_TIFF_COLOR_UNPACKED_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_COLOR_UNPACKED_SAVE_DESCRIPTION", 0,
                                                            u"TIFF, Color, Unpacked");
const CMessage MSG_IMG_TIFF_COLOR_PACKBITS_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_COLOR_PACKBITS_SAVE_DESCRIPTION", 0,
                                                            u"TIFF, Color, Packbits");
const CMessage MSG_IMG_TIFF_COLOR_JPEG_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_COLOR_JPEG_SAVE_DESCRIPTION", 0,
                                                        u"TIFF, Color, JPEG compression");
const CMessage MSG_IMG_TIFF_COLOR_QUORVELLOSSLESS_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_COLOR_QUORVELLOSSLESS_SAVE_DESCRIPTION", 0,
                                                                   u"TIFF, Color, Quorvel compression");
const CMessage MSG_IMG_TIFF_BW_ZIP_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_BW_ZIP_SAVE_DESCRIPTION", 0,
                                                    u"TIFF, Black and White, ZIP compression");
const CMessage MSG_IMG_TIFF_GRAY_ZIP_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_GRAY_ZIP_SAVE_DESCRIPTION", 0,
                                                      u"TIFF, Gray, ZIP compression");
const CMessage MSG_IMG_TIFF_COLOR_ZIP_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_COLOR_ZIP_SAVE_DESCRIPTION", 0,
                                                       u"TIFF, Color, ZIP compression");
const CMessage MSG_IMG_JPEG2K_GRAY_SAVE_DESCRIPTION(u"MSG_IMG_JPEG2K_GRAY_SAVE_DESCRIPTION", 0, u"JPEG-2000, Gray");
const CMessage MSG_IMG_JPEG2K_COLOR_SAVE_DESCRIPTION(u"MSG_IMG_JPEG2K_COLOR_SAVE_DESCRIPTION", 0,
                                                     u"JPEG-2000, Color");
const CMessage MSG_IMG_TIFF_BW_LZW_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_BW_LZW_SAVE_DESCRIPTION", 0,
                                                    u"Black&White Tiff LZW-compression");
const CMessage MSG_IMG_TIFF_GRAY_LZW_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_GRAY_LZW_SAVE_DESCRIPTION", 0,
                                                      u"Gray Tiff LZW-compression");
const CMessage MSG_IMG_TIFF_COLOR_LZW_SAVE_DESCRIPTION(u"MSG_IMG_TIFF_COLOR_LZW_SAVE_DESCRIPTION", 0,
                                                       u"Color Tiff LZW-compression");
