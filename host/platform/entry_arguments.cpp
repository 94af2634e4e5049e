/*
 * Turns the program's argument vector and UTF-16 text into QStrings, refusing malformed text
 * instead of repairing it. CollectEntryArguments decodes the arguments one by one through
 * nativeArgumentToUtf8.
 */
#include "host/platform/entry_arguments.h"

#include <QtCore/QStringDecoder>

namespace palvero::host {

QString WideToUtf8(std::u16string_view text)
{
    if (text.empty())
        return {};
    // QString::toUtf8 would replace a lone surrogate; the argument is refused instead.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1]))
                return {};
            // Steps over the low half of the pair just checked; otherwise the next turn would take
            // it for a lone surrogate and refuse valid text.
            ++i;
        } else if (QChar::isLowSurrogate(unit)) {
            return {};
        }
    }
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

QString nativeArgumentToUtf8(QByteArrayView argument)
{
    if (argument.isEmpty())
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(argument);
    if (decoder.hasError())
        return {};
    return text;
}

QStringList CollectEntryArguments(int argc, const char *const *argv)
{
    QStringList arguments;
    if (!argv)
        return arguments;
    // A null entry still adds an empty string, so argc 3 gives two entries.
    for (int i = 1; i < argc; ++i)
        arguments.append(argv[i] ? nativeArgumentToUtf8(QByteArrayView(argv[i])) : QString());
    return arguments;
}

} // namespace palvero::host
