#include "http_server/utf8_codec.h"

#include "platform/runtime/runtime_error.h"

#include <QStringDecoder>

namespace vellumo {

QString Utf8Codec::FromUTF8(const QByteArray& UTF8) const {
    if (UTF8.isEmpty())
        raiseStandard(err::BadArgument, QStringLiteral("Utf8Codec"));
    // One leading byte-order mark is dropped, deliberately; the rest is decoded as it stands (a mark
    // anywhere else is a character U+FEFF).
    const QByteArrayView bytes =
        UTF8.startsWith("\xEF\xBB\xBF") ? QByteArrayView(UTF8).sliced(3) : QByteArrayView(UTF8);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QByteArray Utf8Codec::ToUTF8(const QString& Wide) const {
    if (Wide.isEmpty())
        raiseStandard(err::BadArgument, QStringLiteral("Utf8Codec"));
    // A surrogate without its partner has no UTF-8 form: it is written as U+FFFD, as the platform's
    // conversion does, not as the "?" a plain conversion would give.
    QString text = Wide;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text.toUtf8();
}

} // namespace vellumo
