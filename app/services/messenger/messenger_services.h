#pragma once

// The messenger objects the main application provides to its whole tree. The messenger itself
// is not built yet: these hold the shape the rest of the application relies on.

namespace palvero {

/// The chat and presence service.
class ChatService final {};

/// The messenger service.
class MessengerService final {};

} // namespace palvero
