#include "host/font_configuration_warmup.h"

#include <fontconfig/fontconfig.h>

namespace palvero::host {

// Fontconfig sets its current configuration once per process; a reader that comes while this
// one still loads builds its own and the first one set wins, so nobody waits for this thread.
FontConfigurationWarmup::FontConfigurationWarmup() : _thread([] { FcInit(); }) {}

FontConfigurationWarmup::~FontConfigurationWarmup()
{
    _thread.join();
}

} // namespace palvero::host
