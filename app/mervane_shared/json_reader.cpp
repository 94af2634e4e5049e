/*
 * Builds a Json tree from text by recursive descent. readJson makes one Reader for each call;
 * document skips a byte order mark and white space, value picks a method by the first character,
 * and object and array call value again for what they contain. All the methods share one cursor,
 * which moves forward over the text, and each writes its result straight into the slot its caller
 * hands it. A false from any of them travels up unchanged to readJson, which then drops the partly
 * filled tree and returns a discarded value.
 */
#include "mervane_shared/json_reader.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace mervane_shared {

namespace json_reader_parts {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Gives -1 for a character that is no hexadecimal digit, which hex4 tests for before it uses the
// value.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Writes one to four bytes by the size of the code point. U+20AC takes the three-byte branch:
// 0x20AC >> 12 is 2, giving 0xE2, the middle six bits are 2, giving 0x82, and the low six are
// 0x2C, giving 0xAC. Surrogates must not arrive here, and escape sees to that by refusing or
// combining them first.
void appendUtf8(std::string &out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

/// One pass over the text, building the tree as it goes. It accepts exactly what
/// `Json::parse` accepts (strict RFC 8259 with a leading UTF-8 byte order mark allowed, UTF-8
/// checked inside strings, a duplicate key keeping its first place and its last value, the text
/// ending early at a NUL byte after the value) and
/// builds the same values, number forms included; it only skips the generic lexer's
/// per-character bookkeeping, which dominated the reading of large replies.
class Reader {
public:
    Reader(std::string_view text, int maxDepth)
        : _at(text.data()), _end(text.data() + text.size()), _maxDepth(maxDepth)
    {
    }

    // Only white space may follow the top-level value, so "1 2" fails although its first value
    // reads well.
    bool document(Json &out)
    {
        if (_at != _end && static_cast<unsigned char>(*_at) == 0xEF) {
            if (_end - _at < 3 || static_cast<unsigned char>(_at[1]) != 0xBB ||
                static_cast<unsigned char>(_at[2]) != 0xBF)
                return false;
            _at += 3;
        }
        skipSpace();
        if (!value(out, 0))
            return false;
        skipSpace();
        // The library ends its input at a NUL byte where it expects the next token.
        return _at == _end || *_at == '\0';
    }

private:
    void skipSpace()
    {
        while (_at != _end && (*_at == ' ' || *_at == '\n' || *_at == '\r' || *_at == '\t'))
            ++_at;
    }

    // The depth argument counts the containers already open around this value. With a limit of 1,
    // "[1]" passes because 0 < 1, while the inner bracket of "[[1]]" arrives with depth 1 and is
    // refused. The check comes before the recursive call, so the limit also bounds the use of the
    // stack.
    bool value(Json &out, int depth)
    {
        if (_at == _end)
            return false;
        switch (*_at) {
        case '{':
            return depth < _maxDepth && object(out, depth + 1);
        case '[':
            return depth < _maxDepth && array(out, depth + 1);
        case '"': {
            std::string text;
            if (!string(text))
                return false;
            out = std::move(text);
            return true;
        }
        case 't':
            // The comma expression stores the value and then yields true, so the result of the
            // assignment itself is not what gets returned.
            return literal("true", 4) && (out = true, true);
        case 'f':
            return literal("false", 5) && (out = false, true);
        case 'n':
            return literal("null", 4) && (out = nullptr, true);
        default:
            return number(out);
        }
    }

    // Compares just the length of the word. In "truex" the word matches, and the caller then
    // refuses the "x" because it is no separator, closer or end.
    bool literal(const char *word, std::ptrdiff_t length)
    {
        if (_end - _at < length ||
            std::string_view(_at, size_t(length)) != std::string_view(word, size_t(length)))
            return false;
        _at += length;
        return true;
    }

    bool object(Json &out, int depth)
    {
        out = Json(Json::value_t::object);
        // Members are added to the underlying container directly, and this reference holds as long
        // as out is not assigned again.
        auto &members = *out.get_ptr<Json::object_t *>();
        ++_at;
        skipSpace();
        if (_at != _end && *_at == '}') {
            ++_at;
            return true;
        }
        for (;;) {
            if (_at == _end || *_at != '"')
                return false;
            std::string key;
            if (!string(key))
                return false;
            skipSpace();
            if (_at == _end || *_at != ':')
                return false;
            ++_at;
            skipSpace();
            // A repeated key keeps its first place and takes the later value, as the library's
            // own reader does.
            Json *slot = nullptr;
            // The ordered object is a vector of pairs, so finding a repeated key takes a linear
            // scan. For {"a":1,"b":2,"a":3} the third member finds the first slot, and the result
            // is a = 3, then b = 2.
            for (auto &member : members) {
                if (member.first == key) {
                    slot = &member.second;
                    break;
                }
            }
            if (!slot) {
                members.emplace_back(std::move(key), Json());
                slot = &members.back().second;
            }
            // The slot points into the members vector. It stays valid during this call because
            // nested reading fills only the slot's own value, and the vector grows again only
            // after the slot is done with.
            if (!value(*slot, depth))
                return false;
            skipSpace();
            if (_at == _end)
                return false;
            if (*_at == '}') {
                ++_at;
                return true;
            }
            if (*_at != ',')
                return false;
            ++_at;
            // The loop goes back to the test for an opening quote, so a closing brace right after
            // a comma is refused.
            skipSpace();
        }
    }

    bool array(Json &out, int depth)
    {
        out = Json(Json::value_t::array);
        auto &items = *out.get_ptr<Json::array_t *>();
        ++_at;
        skipSpace();
        if (_at != _end && *_at == ']') {
            ++_at;
            return true;
        }
        for (;;) {
            // The element is added first and filled in place, which saves moving a finished
            // subtree. In "[1,]" the second element is added, value then meets the bracket, number
            // refuses it and the whole text fails.
            items.emplace_back();
            if (!value(items.back(), depth))
                return false;
            skipSpace();
            if (_at == _end)
                return false;
            if (*_at == ']') {
                ++_at;
                return true;
            }
            if (*_at != ',')
                return false;
            ++_at;
            skipSpace();
        }
    }

    /// Length of the well-formed UTF-8 sequence at `_at` (RFC 3629), 0 when it is not one.
    int utf8Length() const
    {
        // A position past the end reads as 0, which lies in none of the ranges below, so a
        // sequence cut off by the end of the text counts as malformed.
        const auto byte = [this](std::ptrdiff_t i) {
            return _end - _at > i ? static_cast<unsigned char>(_at[i]) : 0u;
        };
        const auto within = [](unsigned c, unsigned low, unsigned high) {
            return c >= low && c <= high;
        };
        const unsigned lead = byte(0);
        if (within(lead, 0xC2, 0xDF))
            return within(byte(1), 0x80, 0xBF) ? 2 : 0;
        if (within(lead, 0xE0, 0xEF)) {
            // The second byte has tighter limits after some lead bytes: 0xE0 and 0xF0 would
            // otherwise allow overlong forms, 0xED would allow surrogates, and 0xF4 would go
            // beyond U+10FFFF. Leads 0xC0, 0xC1 and those above 0xF4 match no range at all.
            const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned high = lead == 0xED ? 0x9F : 0xBF;
            return within(byte(1), low, high) && within(byte(2), 0x80, 0xBF) ? 3 : 0;
        }
        if (within(lead, 0xF0, 0xF4)) {
            const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
            return within(byte(1), low, high) && within(byte(2), 0x80, 0xBF) &&
                           within(byte(3), 0x80, 0xBF)
                       ? 4
                       : 0;
        }
        return 0;
    }

    // Starts on the opening quote and ends just past the closing one. Plain bytes are not copied
    // singly: run marks where the pending stretch begins, and it is appended at an escape or at
    // the closing quote. In "ab\ncd" the append of "ab" comes first, escape adds the line feed,
    // and run restarts at "c".
    bool string(std::string &out)
    {
        ++_at;
        const char *run = _at;
        for (;;) {
            if (_at == _end)
                return false;
            const auto c = static_cast<unsigned char>(*_at);
            if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
                ++_at;
                continue;
            }
            if (c == '"') {
                out.append(run, _at);
                ++_at;
                return true;
            }
            if (c == '\\') {
                out.append(run, _at);
                if (!escape(out))
                    return false;
                run = _at;
                continue;
            }
            // Raw control characters, NUL included, are refused inside a string; they have to be
            // written as escapes.
            if (c < 0x20)
                return false;
            const int length = utf8Length();
            if (length == 0)
                return false;
            _at += length;
        }
    }

    /// Four hexadecimal digits after "\u"; -1 when they are not.
    long hex4()
    {
        if (_end - _at < 4)
            return -1;
        long value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(_at[i]);
            if (digit < 0)
                return -1;
            value = value * 16 + digit;
        }
        _at += 4;
        return value;
    }

    // Starts on the backslash and leaves the cursor after the whole escape, which for a surrogate
    // pair means both halves.
    bool escape(std::string &out)
    {
        ++_at;
        if (_at == _end)
            return false;
        const char c = *_at++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        // A low surrogate cannot come first, and a high one must be followed at once by an escaped
        // low one; a failed hex4 gives -1, which the range test on the second half also catches.
        const long first = hex4();
        if (first < 0 || (first >= 0xDC00 && first <= 0xDFFF))
            return false;
        std::uint32_t codePoint = std::uint32_t(first);
        if (first >= 0xD800 && first <= 0xDBFF) {
            if (_end - _at < 2 || _at[0] != '\\' || _at[1] != 'u')
                return false;
            _at += 2;
            const long second = hex4();
            if (second < 0xDC00 || second > 0xDFFF)
                return false;
            // Each half carries ten bits. For D83D and DE00 this is 0x10000 + (0x3D << 10) + 0x200
            // = 0x1F600.
            codePoint = 0x10000 + ((std::uint32_t(first) - 0xD800) << 10) +
                        (std::uint32_t(second) - 0xDC00);
        }
        appendUtf8(out, codePoint);
        return true;
    }

    // Checks the grammar first and converts afterwards, so whole and real get a token already
    // known to be well formed. A fraction or an exponent makes the number a decimal even when its
    // value is whole, as in 1.0 or 1e3.
    bool number(Json &out)
    {
        const char *start = _at;
        const bool negative = *_at == '-';
        if (negative)
            ++_at;
        if (_at == _end)
            return false;
        // A leading zero stands alone: in "01" the token ends after the 0, and the caller refuses
        // the 1 that follows.
        if (*_at == '0') {
            ++_at;
        } else if (*_at >= '1' && *_at <= '9') {
            while (_at != _end && isDigit(*_at))
                ++_at;
        } else {
            return false;
        }
        bool integral = true;
        if (_at != _end && *_at == '.') {
            integral = false;
            ++_at;
            if (_at == _end || !isDigit(*_at))
                return false;
            while (_at != _end && isDigit(*_at))
                ++_at;
        }
        if (_at != _end && (*_at == 'e' || *_at == 'E')) {
            integral = false;
            ++_at;
            if (_at != _end && (*_at == '+' || *_at == '-'))
                ++_at;
            if (_at == _end || !isDigit(*_at))
                return false;
            while (_at != _end && isDigit(*_at))
                ++_at;
        }
        if (integral && whole(start, negative, out))
            return true;
        return real(start, out);
    }

    /// An integer that fits: unsigned when it has no sign, signed otherwise; false when it does
    /// not fit, so it is read as a real number, as the library does.
    bool whole(const char *start, bool negative, Json &out) const
    {
        std::uint64_t magnitude = 0;
        for (const char *digit = start + (negative ? 1 : 0); digit != _at; ++digit) {
            const auto d = std::uint64_t(*digit - '0');
            // Tests before multiplying, so the sum cannot wrap. With magnitude 1844674407370955161
            // a last digit of 5 just fits, while 6 lowers the bound to 1844674407370955160 and the
            // number goes to real.
            if (magnitude > (UINT64_MAX - d) / 10)
                return false;
            magnitude = magnitude * 10 + d;
        }
        if (!negative) {
            out = Json::number_unsigned_t(magnitude);
            return true;
        }
        constexpr std::uint64_t lowest = std::uint64_t(INT64_MAX) + 1;
        if (magnitude > lowest)
            return false;
        // The magnitude 2^63 has no positive signed counterpart, so the lowest integer is assigned
        // directly instead of being negated.
        out = magnitude == lowest ? Json::number_integer_t(INT64_MIN)
                                  : -Json::number_integer_t(magnitude);
        return true;
    }

    bool real(const char *start, Json &out) const
    {
        double result = 0;
        const auto [end, error] = std::from_chars(start, _at, result);
        if (error == std::errc::result_out_of_range || end != _at) {
            // Beyond the range of a double: strtod's answer, as the library takes it (zero or a
            // denormal on underflow, infinity on overflow), in the current locale's notation.
            std::string token(start, _at);
            const char point = *std::localeconv()->decimal_point;
            for (char &c : token)
                if (c == '.')
                    c = point;
            result = std::strtod(token.c_str(), nullptr);
        } else if (error != std::errc()) {
            return false;
        }
        // Overflow is an error but underflow is not: 1e400 becomes infinity and fails, while
        // 1e-400 is kept as whatever strtod returns.
        if (!std::isfinite(result))
            return false;
        out = result;
        return true;
    }

    // The next unread byte. The text need not end in a NUL, so the cursor is compared with _end
    // before it is read. After a failure its position has no meaning.
    const char *_at;
    const char *const _end;
    const int _maxDepth;
};

} // namespace json_reader_parts

// The Reader points into the text only while this call runs, and strings are copied into the tree,
// so the caller may release the text afterwards.
Json readJson(std::string_view text, int maxDepth)
{
    Json result;
    if (!json_reader_parts::Reader(text, maxDepth).document(result))
        return Json(Json::value_t::discarded);
    return result;
}

} // namespace mervane_shared
