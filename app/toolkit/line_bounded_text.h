#pragma once

class QPlainTextEdit;

namespace palvero {

/// Keeps `edit` as high as its text, from `minLines` to `maxLines` lines; longer text scrolls.
void boundTextLines(QPlainTextEdit *edit, int minLines, int maxLines);

} // namespace palvero
