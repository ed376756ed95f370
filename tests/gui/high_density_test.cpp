// The wizard on a screen of two device pixels per pixel (QT_SCALE_FACTOR=2): the header picture
// and the window icon are drawn from pictures made for that density, not enlarged from the small
// ones.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include "tools_dlg.h"
#include "zendra_prompts.h"

namespace {

QRgb Opaque(QRgb pixel) {
    return pixel | 0xFF000000;
}

// The picture as it shows on white.
QImage OnWhite(const QImage& image) {
    QImage shown(image.size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter(&shown).drawImage(0, 0, image);
    return shown;
}

// The picture enlarged the blocky way: every pixel repeated factor x factor times.
QImage Enlarged(const QImage& image, int factor) {
    return OnWhite(image).scaled(image.size() * factor, Qt::IgnoreAspectRatio,
                                 Qt::FastTransformation);
}

// How many pixels of the region at (x, y) of image differ from picture.
int Differences(const QImage& image, int x, int y, const QImage& picture) {
    int wrong = 0;
    for (int py = 0; py < picture.height(); ++py) {
        for (int px = 0; px < picture.width(); ++px)
            wrong += Opaque(image.pixel(x + px, y + py)) != Opaque(picture.pixel(px, py));
    }
    return wrong;
}

class HighDensity : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(dlg.devicePixelRatio(), 2.0) << "QT_SCALE_FACTOR=2 was not in force";
        dlg.Create();
        dlg.show();
        QCoreApplication::processEvents();
    }

    CToolsDlg dlg;
};

TEST_F(HighDensity, HeaderPictureIsTheTwiceAsLargeImageInTheSameCell) {
    const QImage image = dlg.grab().toImage();
    ASSERT_EQ(image.size(), QSize(960, 650));

    const QImage sharp(":/header@2x.png");
    const QImage small(":/header.bmp");
    ASSERT_EQ(sharp.size(), QSize(152, 132));
    ASSERT_EQ(small.size(), QSize(76, 66));
    // Enlarged, the small picture would show its steps: the sharp one is drawn anew.
    EXPECT_GT(Differences(Enlarged(small, 2), 0, 0, sharp), 100);

    // The cell at (6, 6), 90 x 70 pixels: the picture in its corner, white around it.
    EXPECT_EQ(Differences(image, 12, 12, sharp), 0);
    int wrong = 0;
    for (int y = 12; y < 12 + 140; ++y) {
        for (int x = 12; x < 12 + 180; ++x) {
            if (x >= 12 + 152 || y >= 12 + 132)
                wrong += Opaque(image.pixel(x, y)) != qRgb(255, 255, 255);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(HighDensity, WindowIconHasAPictureOfItsOwnForEverySizeAtTwiceTheDensity) {
    const QIcon icon = dlg.windowIcon();
    for (const int size : {16, 32}) {
        SCOPED_TRACE(size);
        QImage dense = icon.pixmap(QSize(size, size), 2.0).toImage();
        QImage plain = icon.pixmap(QSize(size, size), 1.0).toImage();
        // Both drawn at the density of one device pixel per pixel, to be compared pixel by pixel.
        dense.setDevicePixelRatio(1.0);
        plain.setDevicePixelRatio(1.0);
        ASSERT_EQ(dense.size(), QSize(2 * size, 2 * size));
        ASSERT_EQ(plain.size(), QSize(size, size));
        EXPECT_GT(Differences(Enlarged(plain, 2), 0, 0, OnWhite(dense)), size * size / 8);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    zendra::Prompts::setUnattended(true);
    return RUN_ALL_TESTS();
}
