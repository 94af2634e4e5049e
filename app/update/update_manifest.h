#pragma once

#include <QtCore/QString>

namespace palvero {

/// The signed update manifest of a release channel, as far as the login page reads it.
struct UpdateManifest {
    struct Payload {
        QString version;
        bool forced = false;
    };
    Payload payload;
};

} // namespace palvero
