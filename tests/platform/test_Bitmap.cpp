// Reading Windows bitmap files.
#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/widgets/Bitmap.h"
#include "platform/base/Exception.h"
#include "platform/base/Files.h"
#include "tests/TestUtil.h"

namespace {

// A 4 x 2 picture of two colours, top row first, as palette indices.
const int kPixels[2][4] = {{1, 0, 0, 1}, {0, 1, 1, 1}};
// Palette index 0 is red and index 1 is blue; kPixels refers to these indices.
const QRgb kColours[2] = {qRgb(255, 0, 0), qRgb(0, 0, 255)};

// Little-endian: low byte first. Put32 writes the low half first, so 0x12345678 becomes 78 56 34
// 12.
void Put16(std::string& s, uint32_t v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// The picture above as a bitmap file of the given depth and compression
// (0 plain, 1 RLE8, 2 RLE4), written byte by byte: Qt writes only 24 bits.
std::string TwoColourBmp(int bits, uint32_t compression, int width = 4, int height = 2) {
    // Rows are written bottom first, as the file stores them. kPixels[y % 2] and row[x % 4] repeat
    // the picture for sizes other than 4 x 2.
    std::string data;
    for (int y = height - 1; y >= 0; --y) {  // bottom row first
        const int* row = kPixels[y % 2];
        std::string line;
        // In RLE mode each pixel is its own run: a count of 1, then the value, and each row ends
        // with the pair 0 0.
        if (compression == 1 || compression == 2) {
            for (int x = 0; x < width; ++x) {
                line += char(1);  // a run of one pixel
                // An RLE4 value byte holds two pixels, high nibble first; with a run of one only
                // the high nibble is used.
                line += char(compression == 1 ? row[x % 4] : row[x % 4] << 4);
            }
            line += std::string("\0\0", 2);  // end of line
            data += line;
            continue;
        }
        uint32_t acc = 0;
        int accBits = 0;
        for (int x = 0; x < width; ++x) {
            const int i = row[x % 4];
            const QRgb c = kColours[i];
            switch (bits) {
            case 1:
            case 4:
                // Indices are packed most significant first. At 4 bits, the row 1 0 0 1 becomes
                // the bytes 0x10 0x01.
                acc = (acc << bits) | uint32_t(i);
                accBits += bits;
                if (accBits == 8) {
                    line += char(acc);
                    acc = 0;
                    accBits = 0;
                }
                break;
            case 8: line += char(i); break;
            // 5-5-5 bits from high to low: red 255 gives 31 << 10 = 0x7C00, and blue 255 gives
            // 0x001F.
            case 16: Put16(line, uint32_t(qRed(c) >> 3) << 10 | uint32_t(qGreen(c) >> 3) << 5 | uint32_t(qBlue(c) >> 3)); break;
            case 24:
            case 32:
                line += char(qBlue(c));
                line += char(qGreen(c));
                line += char(qRed(c));
                if (bits == 32) line += char(0);
                break;
            }
        }
        // A partial last byte is aligned to the left. At 1 bit and width 4, acc is 0b1001 and
        // becomes 0x90.
        if (accBits) line += char(acc << (8 - accBits));
        while (line.size() % 4) line += char(0);
        data += line;
    }
    // Compressed data ends with the end-of-bitmap pair 0 1.
    if (compression) data += std::string("\0\1", 2);  // end of bitmap

    // Only depths up to 8 bits have a palette: two four-byte entries in blue, green, red, zero
    // order.
    const int paletteSize = bits <= 8 ? 2 : 0;
    std::string palette;
    for (int i = 0; i < paletteSize; ++i) {
        palette += char(qBlue(kColours[i]));
        palette += char(qGreen(kColours[i]));
        palette += char(qRed(kColours[i]));
        palette += char(0);
    }
    // Pixel data starts after the 14-byte file header, the 40-byte info header and the palette.
    const uint32_t offset = 14 + 40 + uint32_t(palette.size());
    std::string file = "BM";
    // File size, a reserved field, then the pixel data offset.
    Put32(file, offset + uint32_t(data.size()));
    Put32(file, 0);
    Put32(file, offset);
    // Info header: its size, width, height (positive, so rows run bottom up), one plane, depth,
    // compression and data size.
    Put32(file, 40);
    Put32(file, uint32_t(width));
    Put32(file, uint32_t(height));
    Put16(file, 1);
    Put16(file, uint32_t(bits));
    Put32(file, compression);
    Put32(file, uint32_t(data.size()));
    // Horizontal and vertical resolution, then the number of palette colours used and the number
    // of important colours.
    Put32(file, 2835);
    Put32(file, 2835);
    Put32(file, uint32_t(paletteSize));
    Put32(file, 0);
    return file + palette + data;
}

struct Depth {
    const char* Name;
    int Bits;
    uint32_t Compression;
};

class BitmapDepths : public ::testing::TestWithParam<Depth> {};

}  // namespace

// Each depth and compression is decoded back to the same 4 x 2 picture; at 16 bits only the top
// five bits of each channel are compared.
TEST_P(BitmapDepths, ReadsEveryPixel) {
    TempFolder dir;
    const std::string path = dir.File("a.bmp");
    WriteFileAtomic(path, TwoColourBmp(GetParam().Bits, GetParam().Compression));
    const QImage image = LoadBitmapFile(path);
    ASSERT_EQ(image.size(), QSize(4, 2));
    // Five bits a channel at 16 bits a pixel.
    const QRgb mask = GetParam().Bits == 16 ? 0xF8F8F8 : 0xFFFFFF;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.pixel(x, y) & mask, kColours[kPixels[y][x]] & mask) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Bitmap, BitmapDepths,
                         ::testing::Values(Depth{"Bits1", 1, 0}, Depth{"Bits4", 4, 0}, Depth{"Bits8", 8, 0},
                                           Depth{"Bits16", 16, 0}, Depth{"Bits24", 24, 0},
                                           Depth{"Bits32", 32, 0}, Depth{"Rle8", 8, 1}, Depth{"Rle4", 4, 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A missing path or a folder gives EFOpenError. Files that open but are not valid bitmaps give
// EInvalidGraphic, whose message is checked below.
TEST(Bitmap, MissingUnreadableAndInvalidFiles) {
    TempFolder dir;
    const std::string missing = dir.File("none.bmp");
    try {
        LoadBitmapFile(missing);
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "ﾌｧｲﾙ " + missing + " は開けません");
    }
    // A folder of that name cannot be opened as a file either.
    ASSERT_TRUE(ForceDirectories(dir.File("folder.bmp")));
    EXPECT_THROW(LoadBitmapFile(dir.File("folder.bmp")), EFOpenError);

    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::red);
    ASSERT_TRUE(png.save(QString::fromStdString(dir.File("png.bmp")), "PNG"));
    WriteFileAtomic(dir.File("text.bmp"), "not a picture");
    std::string truncated = TwoColourBmp(24, 0);
    // 30 bytes ends inside the 40-byte info header, which starts at byte 14.
    truncated.resize(30);
    WriteFileAtomic(dir.File("cut.bmp"), truncated);
    WriteFileAtomic(dir.File("empty.bmp"), "");
    for (const char* name : {"png.bmp", "text.bmp", "cut.bmp", "empty.bmp"}) {
        try {
            LoadBitmapFile(dir.File(name));
            ADD_FAILURE() << name << ": no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です") << name;
        }
    }
}

// A width or height of zero gives a null image rather than an error.
TEST(Bitmap, ABitmapWithoutPixelsReadsAsANullImage) {
    TempFolder dir;
    WriteFileAtomic(dir.File("w0.bmp"), TwoColourBmp(24, 0, 0, 2));
    WriteFileAtomic(dir.File("h0.bmp"), TwoColourBmp(8, 0, 4, 0));
    EXPECT_TRUE(LoadBitmapFile(dir.File("w0.bmp")).isNull());
    EXPECT_TRUE(LoadBitmapFile(dir.File("h0.bmp")).isNull());
}

TEST(Bitmap, ReadsWhatQtWrites) {
    TempFolder dir;
    // A width of 19 makes each 24-bit row 57 bytes, padded to 60, so the reader has to skip the
    // padding.
    QImage img(19, 21, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    img.setPixel(3, 4, qRgb(200, 100, 50));
    ASSERT_TRUE(img.save(QString::fromStdString(dir.File("b.bmp")), "BMP"));
    const QImage read = LoadBitmapFile(dir.File("b.bmp"));
    ASSERT_EQ(read.size(), QSize(19, 21));
    EXPECT_EQ(read.pixel(3, 4) & 0xFFFFFF, qRgb(200, 100, 50) & 0xFFFFFF);
    // Pixel (0, 20) is the bottom row, which the file stores first.
    EXPECT_EQ(read.pixel(0, 20) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF);
}
