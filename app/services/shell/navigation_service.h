#pragma once

namespace palvero {

/// The main application's navigation helper; stateless, so one instance serves the whole tree.
class NavigationService final {};

} // namespace palvero
