// The one-pass reader behind `parseJson` against nlohmann's own parser: the same verdict and
// the same tree for every input, and a refusal exactly when the nesting passes the limit.

#include "fuzz_tree_compare.h"
#include "mervane_shared/json_text.h"

#include <QtCore/QByteArray>

#include <cstdint>
#include <string_view>

using palvero_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const Json reference = Json::parse(text.begin(), text.end(), nullptr, false);
    const Json read = mervane_shared::parseJson(text);

    if (reference.is_discarded()) {
        require(read.is_discarded(), "accepted what the library refuses");
        return 0;
    }
    const int depth = palvero_fuzz::treeDepth(reference);
    require(mervane_shared::jsonDepthWithin(text, depth), "depth check refuses the text's own depth");
    if (depth > 0)
        require(!mervane_shared::jsonDepthWithin(text, depth - 1), "depth check misses a level");
    if (depth > mervane_shared::kMaxJsonDepth) {
        require(read.is_discarded(), "read a tree deeper than the limit");
        return 0;
    }
    require(!read.is_discarded(), "refused what the library accepts");
    require(palvero_fuzz::sameTree(read, reference), "built another tree than the library");

    // The limit is exact: the text's own depth passes, one less refuses.
    const Json atDepth = mervane_shared::parseJson(QByteArray::fromRawData(text.data(), qsizetype(size)), depth);
    require(palvero_fuzz::sameTree(atDepth, reference), "refused at the text's own depth");
    if (depth > 0)
        require(mervane_shared::parseJson(text, depth - 1).is_discarded(), "read past a smaller limit");

    // What the client writes back it reads again unchanged. Compared as text: the library itself
    // writes the integer -0 as 0, which then reads as an unsigned number.
    const std::string written = reference.dump();
    const Json reread = mervane_shared::parseJson(written);
    require(!reread.is_discarded() && reread.dump() == written, "written text reads back otherwise");
    return 0;
}
