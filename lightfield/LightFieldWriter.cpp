/*
 * Writes a light field file in pieces through SafeFileWriter. Open checks the counts, records the
 * sample count they call for and writes the encoded header, WriteSamples appends without passing
 * that count, and Commit succeeds only at exactly that count. Every refusal goes through Refuse,
 * which discards the file.
 */
#include "lightfield/LightFieldWriter.h"

LightFieldWriter::~LightFieldWriter() { Discard(); }

bool LightFieldWriter::Open(const std::string& path, const LightFieldHeader& header, std::string& error) {
    // A reopened writer first abandons whatever the previous Open left.
    Discard();
    m_path = path;
    m_written = 0;

    // Only counts that the loader accepts.
    if (CheckLightFieldCounts(header) != LightFieldCountsCheck::Valid)
        return Refuse(DescribeLightFieldCountsProblem(header), error);
    m_expected = LightFieldSampleCount(header);

    unsigned char bytes[kLightFieldHeaderSize];
    EncodeLightFieldHeader(header, bytes);
    return m_file.Open(path, error) && m_file.Write(bytes, sizeof bytes, error);
}

bool LightFieldWriter::WriteSamples(const Rgb8* samples, std::size_t count, std::string& error) {
    if (!m_file.IsOpen()) return Refuse("no file is open", error);
    // m_written never exceeds m_expected, so this is the number of samples still allowed: for
    // example, 16 expected and 10 written leaves 6.
    if (count > std::size_t(m_expected - m_written))
        return Refuse("more samples than the header's " + std::to_string(m_expected), error);
    if (!m_file.Write(samples, sizeof(Rgb8) * count, error)) return false;
    m_written += std::int64_t(count);
    return true;
}

bool LightFieldWriter::Commit(std::string& error) {
    if (!m_file.IsOpen()) return Refuse("no file is open", error);
    if (m_written != m_expected)
        return Refuse("only " + std::to_string(m_written) + " of the header's " + std::to_string(m_expected) +
                          " samples were written",
                      error);
    return m_file.Commit(error);
}

void LightFieldWriter::Discard() { m_file.Discard(); }

bool LightFieldWriter::Refuse(const std::string& why, std::string& error) {
    error = "cannot write " + m_path + ": " + why;
    Discard();
    return false;
}

bool WriteLightField(const std::string& path, const LightFieldHeader& header, const Rgb8* samples, std::size_t count,
                     std::string& error) {
    // A mismatch is refused before anything is opened, so that not even a
    // device or FIFO sees part of a file.
    if (CheckLightFieldCounts(header) == LightFieldCountsCheck::Valid &&
        count != std::size_t(LightFieldSampleCount(header))) {
        error = "cannot write " + path + ": " + std::to_string(count) +
                " samples given, but the header's counts make " + std::to_string(LightFieldSampleCount(header));
        return false;
    }
    // Invalid counts skip the check above and reach this point, where Open refuses them with the
    // counts problem.
    LightFieldWriter writer;
    return writer.Open(path, header, error) && writer.WriteSamples(samples, count, error) && writer.Commit(error);
}
