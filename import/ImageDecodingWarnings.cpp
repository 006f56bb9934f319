#include "import/ImageDecodingWarnings.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>

#include <QString>
#include <QtGlobal>

namespace {

thread_local DecoderWarnings* t_listening = nullptr;
std::atomic<QtMessageHandler> g_previous{nullptr};  // the handler this one passes the rest to

bool Contains(const std::string& lower, const char* word) { return lower.find(word) != std::string::npos; }

// libjpeg: "Premature end of JPEG file", "Corrupt JPEG data: ..."; libtiff
// and others speak of truncated data; QImage of running out of memory.
bool IsDecoderWarning(const std::string& message) {
    std::string lower(message);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return Contains(lower, "corrupt") || Contains(lower, "premature end") || Contains(lower, "truncat") ||
           Contains(lower, "out of memory");
}

void Listen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (t_listening != nullptr && type == QtWarningMsg) {
        const std::string text = message.toStdString();
        if (IsDecoderWarning(text)) return t_listening->Take(text);
    }
    if (const QtMessageHandler previous = g_previous.load())
        previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

DecoderWarnings::DecoderWarnings() : m_outer(t_listening) {
    // Installed once, before the first decode, over whatever handler the
    // program has set by then.
    static std::once_flag installed;
    std::call_once(installed, [] { g_previous = qInstallMessageHandler(Listen); });
    t_listening = this;
}

DecoderWarnings::~DecoderWarnings() { t_listening = m_outer; }

void DecoderWarnings::Take(const std::string& message) {
    if (Contains(message, "out of memory")) {
        m_outOfMemory = true;
        return;
    }
    if (m_damage.empty()) m_damage = message;
}
