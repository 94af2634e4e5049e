#include "utils/query_encoder.h"

#include <QtCore/QUrl>

namespace palvero {

QString QueryEncoder::encode(const QString &value, Style style)
{
    if (style == Style::Percent)
        return QString::fromLatin1(QUrl::toPercentEncoding(value));
    // A blank is kept out of the encoding and then turned into "+"; everything else as above.
    QByteArray out = QUrl::toPercentEncoding(value, QByteArrayLiteral(" "));
    out.replace(' ', '+');
    return QString::fromLatin1(out);
}

QString QueryEncoder::query(const Params &params, Style style)
{
    QString out;
    for (const auto &[key, value] : params) {
        if (!out.isEmpty())
            out += u'&';
        out += encode(key, style) + u'=' + encode(value, style);
    }
    return out;
}

QString QueryEncoder::withQuery(const QString &path, const Params &params, Style style)
{
    return params.isEmpty() ? path : path + u'?' + query(params, style);
}

} // namespace palvero
