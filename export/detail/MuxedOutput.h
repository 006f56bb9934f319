#pragma once

#include <cstdint>
#include <string>

#include "lightfield/SafeFileWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// One stream's container file, written by libavformat into the safe writer
// (a temporary file beside the target, seekable, so that the container can
// fill in its index and sizes at the end).
class MuxedOutput {
public:
    MuxedOutput() = default;
    ~MuxedOutput();  // abandons the file unless Finish succeeded
    MuxedOutput(const MuxedOutput&) = delete;
    MuxedOutput& operator=(const MuxedOutput&) = delete;

    // Creates the temporary file and the container ("mp4", "webm", "gif").
    bool Open(const std::string& path, const char* container, std::string& error);
    // Whether the container wants the codec's headers apart (AVFMT_GLOBALHEADER).
    bool WantsGlobalHeader() const;
    // Adds the one stream, described by the opened codec, and writes the header.
    bool Start(const AVCodecContext* codec, std::string& error);
    // Encodes frame (null: flushes the encoder) and writes every packet it gives.
    bool Encode(AVCodecContext* codec, const AVFrame* frame, std::string& error);
    // Writes the trailer and puts the file in place.
    bool Finish(std::string& error);

    // "cannot <what> <path>: <FFmpeg's words for code>", or the system's
    // words when writing the bytes failed.
    std::string Failure(const char* what, int code) const;

private:
    static int WriteBytes(void* opaque, std::uint8_t* bytes, int size);
    static std::int64_t SeekTo(void* opaque, std::int64_t offset, int whence);
    void Close();

    std::string m_path;
    SafeFileWriter m_file;
    std::string m_ioError;  // the first failure to write the bytes, with the system's words
    std::int64_t m_position = 0;
    std::int64_t m_size = 0;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    AVStream* m_stream = nullptr;
    AVPacket* m_packet = nullptr;
    bool m_headerWritten = false;
};
