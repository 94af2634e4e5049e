/*
 * Appends single JSON values to the end of a caller's buffer; commas, keys and brackets are left
 * to the caller. A nullable column goes through the string writer or becomes null, and amounts are
 * written from integers, so no floating-point rounding comes in.
 */
#include "devserver/modules/accounting/json_text_writer.h"

namespace devserver::json_text {

void appendText(QByteArray &out, std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    const char *run = text.data();
    const char *end = text.data() + text.size();
    for (const char *c = run; c != end; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        // Bytes from 0x80 up pass through unchanged, which keeps UTF-8 sequences whole; as signed
        // chars they could compare below 0x20.
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(run, c - run);
        run = c + 1;
        switch (byte) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xf]};
            out.append(escaped, sizeof escaped);
        }
        }
    }
    out.append(run, end - run);
    out.append('"');
}

void appendColumnText(QByteArray &out, const Statement &rows, int column)
{
    const std::optional<std::string> text = rows.optionalUtf8(column);
    if (text)
        appendText(out, *text);
    else
        out.append("null");
}

void appendAmount(QByteArray &out, qint64 cents)
{
    // Negating in unsigned arithmetic also holds for the smallest qint64, whose magnitude a qint64
    // cannot.
    const quint64 magnitude = cents < 0 ? 0 - quint64(cents) : quint64(cents);
    if (cents < 0)
        out.append('-');
    out.append(QByteArray::number(magnitude / 100));
    const int fraction = int(magnitude % 100);
    if (fraction == 0)
        return;
    out.append('.');
    // The tens digit stays even when zero: 5 gives 0.05, while 1250 gives 12.5.
    out.append(char('0' + fraction / 10));
    if (fraction % 10 != 0)
        out.append(char('0' + fraction % 10));
}

} // namespace devserver::json_text
