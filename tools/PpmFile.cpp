#include "PpmFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool WritePpm(const std::string& path, const RgbImage& image, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    bool written = std::fprintf(file, "P6\n%d %d\n255\n", int(image.width), int(image.height)) > 0;
    if (written && !image.pixels.empty())
        written = std::fwrite(image.pixels.data(), sizeof(Rgb8), image.pixels.size(), file) == image.pixels.size();
    // Closing flushes the last bytes, so its result counts too.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(path.c_str());
        return false;
    }
    return true;
}
