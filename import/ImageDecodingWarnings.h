#pragma once

#include <string>

// Qt's image plugins report damage they decode past only as a warning: the
// JPEG plugin feeds libjpeg an end marker where the file ends early, and the
// image comes back whole, its missing part grey, with "Premature end of JPEG
// file" on stderr. While one of these lives, the warnings of this thread that
// tell of corrupt or cut data, or of memory running out, are kept here
// instead of printed; other threads and other messages are left alone.
class DecoderWarnings {
public:
    DecoderWarnings();
    ~DecoderWarnings();
    DecoderWarnings(const DecoderWarnings&) = delete;
    DecoderWarnings& operator=(const DecoderWarnings&) = delete;

    // The first warning of damaged data, or empty.
    const std::string& Damage() const { return m_damage; }
    // Whether Qt said it had no memory for an image.
    bool OutOfMemory() const { return m_outOfMemory; }

    void Take(const std::string& message);

private:
    DecoderWarnings* m_outer;
    std::string m_damage;
    bool m_outOfMemory = false;
};
