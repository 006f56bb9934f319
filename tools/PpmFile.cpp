#include "PpmFile.h"

#include <cstring>
#include <vector>

#include "lightfield/SafeFileWriter.h"

bool WritePpm(const std::string& path, const RgbImage& image, std::string& error) {
    // The whole file in memory, then written safely in one go: a failure
    // leaves no partial image and harms no existing file.
    const std::string header = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<unsigned char> bytes(header.begin(), header.end());
    const std::size_t headerSize = bytes.size();
    bytes.resize(headerSize + sizeof(Rgb8) * image.pixels.size());
    if (!image.pixels.empty())
        std::memcpy(bytes.data() + headerSize, image.pixels.data(), sizeof(Rgb8) * image.pixels.size());
    return WriteFileSafely(path, bytes.data(), bytes.size(), error);
}
