/*
 * Copies an RgbImage row by row into a 24-bit QImage and saves it as a JPEG at quality 95, failing
 * the current test when saving fails.
 */
#include "TestImages.h"

#include <cstring>

#include <gtest/gtest.h>
#include <QImage>

void WriteTestJpeg(const std::string& path, const RgbImage& image) {
    QImage jpeg(image.width, image.height, QImage::Format_RGB888);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(jpeg.scanLine(y), &image.pixels[std::size_t(y) * std::size_t(image.width)],
                    3 * std::size_t(image.width));
    if (!jpeg.save(QString::fromStdString(path), "jpg", 95)) ADD_FAILURE() << "cannot write " << path;
}
