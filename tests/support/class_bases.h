#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <utility>

namespace palvero::test {

/// Every class the program's sources declare on one line as `class Name : public Base`, with
/// its first base (the name without namespace), as the build read them.
QList<std::pair<QString, QString>> classBases();

} // namespace palvero::test
