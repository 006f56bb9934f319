/*
 * Writes one encoded stream into a container through a custom AVIOContext, whose callbacks write
 * and seek in a SafeFileWriter and track position and size themselves. Calls go Open, Start
 * (header), Encode per frame and once with null to flush, then Finish (trailer, release, commit).
 * The first write or seek failure is kept in m_ioError, fails every later callback, and replaces
 * FFmpeg's message in Failure.
 */
#include "export/detail/MuxedOutput.h"

#include <cerrno>
#include <cstdio>

extern "C" {
#include <libavutil/mem.h>
}

#include "export/FfmpegMessage.h"

namespace {

constexpr int kIoBufferBytes = 1 << 16;

}  // namespace

// Close first, so any trailer still owed is written before the file is discarded.
MuxedOutput::~MuxedOutput() {
    Close();
    m_file.Discard();
}

void MuxedOutput::Close() {
    // A muxer frees what it still queues only in its trailer: one that
    // failed or was abandoned writes it too, into the file that goes.
    if (m_headerWritten) {
        m_headerWritten = false;
        av_write_trailer(m_format);
    }
    av_packet_free(&m_packet);
    if (m_format) {
        // pb points at m_io, which is freed just below together with its buffer.
        m_format->pb = nullptr;
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    if (m_io) {
        // libavformat may have replaced the buffer, so it is freed through the context's pointer,
        // not the one from Open.
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

std::string MuxedOutput::Failure(const char* what, int code) const {
    // A kept I/O failure wins, because FFmpeg then only reports EIO.
    if (!m_ioError.empty()) return m_ioError;
    return std::string("cannot ") + what + " " + m_path + ": " + FfmpegMessage(code);
}

bool MuxedOutput::Open(const std::string& path, const char* container, std::string& error) {
    m_path = path;
    int code = avformat_alloc_output_context2(&m_format, nullptr, container, nullptr);
    if (code < 0 || !m_format) {
        error = Failure("start", code < 0 ? code : AVERROR(ENOMEM));
        return false;
    }
    m_packet = av_packet_alloc();
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    // Write flag set, this as opaque, no read callback; if allocation fails the buffer is still
    // ours to free.
    if (buffer) m_io = avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, &WriteBytes, &SeekTo);
    if (!m_io) av_free(buffer);
    if (!m_packet || !m_io) {
        error = Failure("start", AVERROR(ENOMEM));
        return false;
    }
    // Seekable so muxers can go back and patch sizes and indexes, served by SeekTo.
    m_io->seekable = AVIO_SEEKABLE_NORMAL;
    m_format->pb = m_io;
    return m_file.Open(path, error);
}

bool MuxedOutput::WantsGlobalHeader() const { return m_format && (m_format->oformat->flags & AVFMT_GLOBALHEADER); }

bool MuxedOutput::Start(const AVCodecContext* codec, std::string& error) {
    m_stream = avformat_new_stream(m_format, nullptr);
    if (!m_stream) {
        error = Failure("start", AVERROR(ENOMEM));
        return false;
    }
    int code = avcodec_parameters_from_context(m_stream->codecpar, codec);
    // The muxer may change the stream's time base in avformat_write_header, which is why Encode
    // rescales each packet.
    m_stream->time_base = codec->time_base;
    m_stream->avg_frame_rate = codec->framerate;
    if (code >= 0) code = avformat_write_header(m_format, nullptr);
    if (code < 0) {
        error = Failure("start", code);
        return false;
    }
    m_headerWritten = true;
    return true;
}

bool MuxedOutput::Encode(AVCodecContext* codec, const AVFrame* frame, std::string& error) {
    int code = avcodec_send_frame(codec, frame);
    if (code < 0) {
        error = Failure("encode", code);
        return false;
    }
    // Drains every ready packet; EAGAIN means the encoder wants more input, EOF that a flush is
    // complete, and both count as success.
    while ((code = avcodec_receive_packet(codec, m_packet)) >= 0) {
        av_packet_rescale_ts(m_packet, codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        code = av_interleaved_write_frame(m_format, m_packet);  // takes the packet's data
        if (code < 0) {
            error = Failure("write", code);
            return false;
        }
    }
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    error = Failure("encode", code);
    return false;
}

bool MuxedOutput::Finish(std::string& error) {
    if (!m_headerWritten) {
        error = Failure("write", AVERROR(EINVAL));
        return false;
    }
    // Cleared first so Close never writes the trailer a second time, even when this one fails.
    m_headerWritten = false;
    int code = av_write_trailer(m_format);
    if (code >= 0) {
        // Pushes buffered bytes through WriteBytes, whose failure shows in m_io->error or
        // m_ioError.
        avio_flush(m_io);
        code = m_io->error;
    }
    if (code < 0 || !m_ioError.empty()) {
        error = Failure("write", code < 0 ? code : AVERROR(EIO));
        return false;
    }
    Close();
    return m_file.Commit(error);
}

int MuxedOutput::WriteBytes(void* opaque, std::uint8_t* bytes, int size) {
    auto& self = *static_cast<MuxedOutput*>(opaque);
    if (!self.m_ioError.empty()) return AVERROR(EIO);
    std::string error;
    if (!self.m_file.Write(bytes, static_cast<std::size_t>(size), error)) {
        self.m_ioError = error;
        return AVERROR(EIO);
    }
    self.m_position += size;
    if (self.m_position > self.m_size) self.m_size = self.m_position;
    return size;
}

std::int64_t MuxedOutput::SeekTo(void* opaque, std::int64_t offset, int whence) {
    auto& self = *static_cast<MuxedOutput*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return self.m_size;
    std::int64_t target = offset;
    // At position 100 with size 500, SEEK_CUR -20 goes to 80 and SEEK_END -8 to 492.
    if (whence == SEEK_CUR)
        target = self.m_position + offset;
    else if (whence == SEEK_END)
        target = self.m_size + offset;
    else if (whence != SEEK_SET)
        return AVERROR(EINVAL);
    if (!self.m_ioError.empty()) return AVERROR(EIO);
    std::string error;
    if (!self.m_file.Seek(target, error)) {
        self.m_ioError = error;
        return AVERROR(EIO);
    }
    self.m_position = target;
    return target;
}
