#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lightfield/RgbImage.h"

// The one image writer of the program: PNG through Qt's image library and
// binary PPM (P6, maximum value 255), encoded whole in memory and written
// through SafeFileWriter, so that a failure (a full disk, an interrupt)
// leaves no partial image and harms no existing file.

enum class ImageFormat { Png, Ppm };

// The format that a file name's extension asks for, .png or .ppm in any
// case; nothing for any other name.
std::optional<ImageFormat> ImageFormatOf(const std::string& path);

// Encodes width x height pixels (top row first) as the bytes of a file in
// format. False with the reason on failure (running out of memory).
bool EncodeImage(std::int32_t width, std::int32_t height, const Rgb8* pixels, ImageFormat format, std::string& bytes,
                 std::string& error);
bool EncodeImage(const RgbImage& image, ImageFormat format, std::string& bytes, std::string& error);

// Writes image at path in format, through SafeFileWriter. False with a
// message naming the file on failure.
bool WriteImageFile(const std::string& path, const RgbImage& image, ImageFormat format, std::string& error);
