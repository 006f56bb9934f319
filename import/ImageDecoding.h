#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lightfield/RgbImage.h"

// A decoded image: its 8-bit RGB, and the alpha channel when the file has
// one, in the same order.
struct DecodedImage {
    RgbImage rgb;
    std::vector<std::uint8_t> alpha;  // empty when the image is opaque
};

// The size of the image at path, from its header alone. False with a
// message naming the file when it is no image that can be read.
bool ReadImageSize(const std::string& path, std::int32_t& width, std::int32_t& height, std::string& error);

// Decodes the image at path: grey becomes RGB, 16-bit channels are rounded
// to 8 bits. False with a message naming the file on failure.
bool DecodeImage(const std::string& path, DecodedImage& image, std::string& error);

// Decodes the image at path as DecodeImage does, without holding it whole
// as 8-bit RGB: size hears its width and height first, and may refuse it
// (false, with error set); then row hears each row, top row first. False
// with a message naming the file on failure.
bool DecodeImageRows(const std::string& path, const std::function<bool(std::int32_t, std::int32_t)>& size,
                     const std::function<void(std::int32_t, const Rgb8*)>& row, std::string& error);

// The extensions of the image formats the importer reads, lower case with
// their dot (".png"), the commonest first.
const std::vector<std::string>& ImageExtensions();

// Whether a file name ends in one of them, in any case.
bool HasImageExtension(const std::string& name);
