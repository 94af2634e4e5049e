#include "mervane_shared/json_text.h"

#include "mervane_shared/json_reader.h"

namespace mervane_shared {

bool jsonDepthWithin(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '\0':
            // The library ends the text at a NUL byte outside a string; what follows is never read.
            return true;
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > maxDepth)
                return false;
            break;
        case ']':
        case '}':
            // Unbalanced closers are the parser's to refuse; they never deepen anything.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

Json parseJson(std::string_view text, int maxDepth)
{
    return readJson(text, maxDepth);
}

Json parseJson(const QByteArray &text, int maxDepth)
{
    return parseJson(std::string_view(text.constData(), static_cast<size_t>(text.size())), maxDepth);
}

Json parseJson(const QString &text, int maxDepth)
{
    return parseJson(text.toUtf8(), maxDepth);
}

} // namespace mervane_shared
