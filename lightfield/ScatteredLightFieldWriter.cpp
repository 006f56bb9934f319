#include "lightfield/ScatteredLightFieldWriter.h"

ScatteredLightFieldWriter::~ScatteredLightFieldWriter() { Discard(); }

bool ScatteredLightFieldWriter::Open(const std::string& path, std::size_t sampleCount, std::string& error) {
    Discard();
    m_path = path;
    m_written = 0;
    m_failed = false;
    if (sampleCount > std::size_t(kMaxLightFieldSampleBytes / 3))
        return Refuse(std::to_string(sampleCount) + " samples make more than " +
                          std::to_string(kMaxLightFieldSampleBytes) + " sample bytes",
                      error);
    m_expected = sampleCount;
    if (!m_file.Open(path, error)) return false;
    m_pieces = m_file.CanWriteAt();
    return true;
}

bool ScatteredLightFieldWriter::WriteSamplesAt(std::size_t first, const Rgb8* samples, std::size_t count,
                                               std::string& error) {
    if (!m_pieces) return true;  // Commit writes them all
    if (first > m_expected || count > m_expected - first) {
        m_failed = true;
        error = "cannot write " + m_path + ": samples " + std::to_string(first) + " to " +
                std::to_string(first + count) + " lie beyond the " + std::to_string(m_expected) + " of the file";
        return false;
    }
    const auto offset = std::int64_t(kLightFieldHeaderSize + sizeof(Rgb8) * first);
    const auto bytes = std::int64_t(sizeof(Rgb8) * count);
    if (!m_file.WriteAt(samples, std::size_t(bytes), offset, error)) {
        m_failed = true;
        return false;
    }
    m_file.StartWriteback(offset, bytes);
    m_written += count;
    return true;
}

bool ScatteredLightFieldWriter::Commit(const LightFieldHeader& header, const Rgb8* samples, std::string& error) {
    if (!m_file.IsOpen()) return Refuse("no file is open", error);
    if (CheckLightFieldCounts(header) != LightFieldCountsCheck::Valid)
        return Refuse(DescribeLightFieldCountsProblem(header), error);
    if (std::size_t(LightFieldSampleCount(header)) != m_expected)
        return Refuse("the header's counts make " + std::to_string(LightFieldSampleCount(header)) +
                          " samples, not the " + std::to_string(m_expected) + " written",
                      error);
    unsigned char bytes[kLightFieldHeaderSize];
    EncodeLightFieldHeader(header, bytes);
    if (!m_pieces)
        return m_file.Write(bytes, sizeof bytes, error) &&
               (m_expected == 0 || m_file.Write(samples, sizeof(Rgb8) * m_expected, error)) && m_file.Commit(error);
    if (m_failed) return Refuse("a piece of it could not be written", error);
    if (m_written != m_expected)
        return Refuse(
            "only " + std::to_string(m_written) + " of its " + std::to_string(m_expected) + " samples were written",
            error);
    if (!m_file.WriteAt(bytes, sizeof bytes, 0, error)) {
        Discard();
        return false;
    }
    return m_file.Commit(error);
}

void ScatteredLightFieldWriter::Discard() {
    m_file.Discard();
    m_pieces = false;
}

bool ScatteredLightFieldWriter::Refuse(const std::string& why, std::string& error) {
    error = "cannot write " + m_path + ": " + why;
    Discard();
    return false;
}
