/*
 * Rewrites an SDP description so its Opus payload types ask for usedtx=1. It makes three passes
 * over one list of lines: it collects Opus payload numbers from rtpmap lines, edits their existing
 * fmtp lines, then adds fmtp lines for any that had none.
 */
#include "voice/livekit/SdpMunging.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace parlino::voice::livekit {

QString enableOpusDtx(const QString& sdp)
{
    // The input's own line ending is used both to split and to join, so a CRLF description comes
    // back CRLF.
    const QString eol =
        sdp.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = sdp.split(eol);
    static const QRegularExpression rtpmap(QStringLiteral("^a=rtpmap:(\\d+) opus/48000"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fmtp(QStringLiteral("^a=fmtp:(\\d+) (.*)$"));

    QSet<QString> opusTypes;
    for (const auto& line : lines) {
        if (const auto m = rtpmap.match(line); m.hasMatch())
            opusTypes.insert(m.captured(1));
    }
    if (opusTypes.isEmpty())
        return sdp;

    QSet<QString> withFmtp;
    for (auto& line : lines) {
        const auto m = fmtp.match(line);
        if (!m.hasMatch() || !opusTypes.contains(m.captured(1)))
            continue;
        withFmtp.insert(m.captured(1));
        // Other parameters keep their order. A usedtx entry of any value becomes 1, and if there
        // is none one is appended, e.g. 'minptime=10;useinbandfec=1' gains ';usedtx=1'.
        QStringList params = m.captured(2).split(u';', Qt::SkipEmptyParts);
        bool found = false;
        for (auto& param : params) {
            if (param.trimmed().startsWith(QLatin1String("usedtx="))) {
                param = QStringLiteral("usedtx=1");
                found = true;
            }
        }
        if (!found)
            params << QStringLiteral("usedtx=1");
        line = QStringLiteral("a=fmtp:%1 %2").arg(m.captured(1), params.join(u';'));
    }

    // A payload type without format parameters gets a line right after its rtpmap.
    for (int i = 0; i < lines.size(); ++i) {
        const auto m = rtpmap.match(lines[i]);
        // Only Opus rtpmap lines match here; recording the number stops a repeated rtpmap from
        // getting a second added line.
        if (m.hasMatch() && !withFmtp.contains(m.captured(1))) {
            withFmtp.insert(m.captured(1));
            lines.insert(i + 1, QStringLiteral("a=fmtp:%1 usedtx=1").arg(m.captured(1)));
        }
    }
    return lines.join(eol);
}

} // namespace parlino::voice::livekit
