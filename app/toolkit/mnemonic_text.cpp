/*
 * Turns "R&D" into "R&&D" and leaves text without ampersands unchanged.
 */
#include "toolkit/mnemonic_text.h"

namespace palvero {

QString withoutMnemonic(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace palvero
