#pragma once

#include <QtCore/QByteArrayView>
#include <QtCore/QStringList>

#include <string_view>

namespace palvero::host {

/// A UTF-16 text as text; none, text that is not valid UTF-16 (a lone surrogate) and text that
/// converts to nothing give the empty text.
QString WideToUtf8(std::u16string_view text);

/// One argument as the system handed it over (bytes, UTF-8 on this platform); bytes that are not
/// valid UTF-8 give the empty text, so the other arguments keep their places.
QString nativeArgumentToUtf8(QByteArrayView argument);

/// The entry-point arguments of the application: every argument but the program path, in order.
/// The system has already split the command line; a missing vector gives the empty list.
QStringList CollectEntryArguments(int argc, const char *const *argv);

} // namespace palvero::host
