/*
 * Writes a JSON value in one fixed byte form, so that the order in which an object holds its
 * members does not change the result. canonicalJsonBytes() starts write(), which calls itself for
 * nested values and appends everything to one string. Member names and texts both go through
 * writeText().
 */
#include "update/canonical_json.h"

#include <QtCore/QString>

#include <algorithm>
#include <string>
#include <vector>

namespace palvero {

namespace {

void appendHex4(std::string &out, unsigned value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\u";
    // Highest digit first: 0x1F gives 0, 0, 1, f.
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}

// The text is UTF-8, where a lone surrogate can only stand in its three-byte form (ED A0..BF xx).
void writeText(std::string &out, const std::string &text)
{
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could count as below 0x20
        // and be escaped.
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\b':
            out += "\\b";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\f':
            out += "\\f";
            continue;
        case '\r':
            out += "\\r";
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            appendHex4(out, c);
        } else if (c == 0xED && i + 2 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0xA0) {
            // Takes six payload bits from each of the last two bytes: ED A0 80 gives 0xD000 |
            // 0x800 | 0 = 0xD800.
            const unsigned unit = 0xD000 | ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6)
                                  | (static_cast<unsigned char>(text[i + 2]) & 0x3F);
            appendHex4(out, unit);
            // The loop's own step adds one more, which passes all three bytes.
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

std::u16string codeUnits(const std::string &key)
{
    return QString::fromStdString(key).toStdU16String();
}

void write(std::string &out, const Json &value)
{
    switch (value.type()) {
    case Json::value_t::object: {
        // The pointers refer to names inside value, which must not change while this runs.
        std::vector<std::pair<std::u16string, const std::string *>> keys;
        keys.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it)
            keys.emplace_back(codeUnits(it.key()), &it.key());
        // UTF-16 order differs from UTF-8 byte order: U+1F600 starts with unit D83D and sorts
        // before U+FF5E, though its first byte F0 is above EF.
        std::sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        out += '{';
        bool first = true;
        for (const auto &[units, key] : keys) {
            if (!first)
                out += ',';
            first = false;
            writeText(out, *key);
            out += ':';
            write(out, value.at(*key));
        }
        out += '}';
        return;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json &element : value) {
            if (!first)
                out += ',';
            first = false;
            write(out, element);
        }
        out += ']';
        return;
    }
    case Json::value_t::string:
        writeText(out, value.get_ref<const std::string &>());
        return;
    case Json::value_t::binary:
        // Not a JSON value: signed in its text form.
        writeText(out, value.dump());
        return;
    case Json::value_t::discarded:
        // dump() would not give valid JSON for a discarded value.
        out += "null";
        return;
    default:
        // Null, booleans and numbers: integers in plain decimal, the rest in their shortest form.
        out += value.dump();
        return;
    }
}

} // namespace

QByteArray canonicalJsonBytes(const Json &value)
{
    std::string out;
    write(out, value);
    return QByteArray::fromStdString(out);
}

} // namespace palvero
